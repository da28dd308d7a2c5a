#include "schema/starter_templates.h"

#include <QTextCursor>
#include <QTextTable>

#include "platform/document/document_model.h"

namespace wb::schema {

namespace {

// Writes a document with a cursor: headings, paragraphs and tables whose
// cells carry the field names that the fill writes to.
class Writer {
 public:
  explicit Writer(Paper paper) {
    if (paper == Paper::B5) {
      doc_.page.paperWidth = 1850;
      doc_.page.paperHeight = 2670;
    }
    cursor_ = QTextCursor(doc_.body());
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("宋体")});
    f.setFontPointSize(10.5);
    base_ = f;
    cursor_.setCharFormat(f);
    cursor_.setBlockCharFormat(f);
  }

  void heading(const QString& text) { paragraph(text, Qt::AlignHCenter, 16, true); }
  void subheading(const QString& text) { paragraph(text, Qt::AlignLeft, 12, true); }
  void line(const QString& text = QString()) { paragraph(text, Qt::AlignLeft, 10.5, false); }
  void right(const QString& text) { paragraph(text, Qt::AlignRight, 10.5, false); }

  // A heading cell filled by a field (for example the hospital name).
  void fieldHeading(const QString& field, const QString& text) {
    QTextTable* t = table(1, 1);
    QTextTableCell cell = t->cellAt(0, 0);
    name(cell, field, true);
    QTextCursor c = cell.firstCursorPosition();
    QTextBlockFormat b;
    b.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(b);
    QTextCharFormat f = base_;
    f.setFontPointSize(16);
    f.setFontWeight(QFont::Bold);
    c.insertText(text, f);
    leave(t);
  }

  // Pairs of (label, field): label cells stay as written, value cells are named and locked.
  void fields(const QVector<QPair<QString, QString>>& pairs, int perRow = 3) {
    const int rows = (pairs.size() + perRow - 1) / perRow;
    QTextTable* t = table(rows, perRow * 2);
    for (int i = 0; i < pairs.size(); ++i) {
      QTextTableCell label = t->cellAt(i / perRow, (i % perRow) * 2);
      label.firstCursorPosition().insertText(pairs[i].first, base_);
      const QTextTableCell value = t->cellAt(i / perRow, (i % perRow) * 2 + 1);
      name(value, pairs[i].second, true);
      // The value the fill writes here takes the face and size of its label.
      value.firstCursorPosition().setBlockCharFormat(base_);
    }
    leave(t);
  }

  QByteArray bytes() const { return doc_.toBytes(); }

 private:
  // Each paragraph carries its own format also where it is empty: an empty line
  // under a heading must not hand the heading's format to what is typed there.
  void paragraph(const QString& text, Qt::Alignment align, qreal size, bool bold) {
    QTextBlockFormat b;
    b.setAlignment(align);
    b.setBottomMargin(4);
    QTextCharFormat f = base_;
    f.setFontPointSize(size);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    if (first_) {
      cursor_.setBlockFormat(b);
      cursor_.setBlockCharFormat(f);
    } else {
      cursor_.insertBlock(b, f);
    }
    first_ = false;
    cursor_.setCharFormat(f);
    cursor_.insertText(text, f);
  }

  QTextTable* table(int rows, int columns) {
    if (!first_) cursor_.insertBlock();
    first_ = false;
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellPadding(3);
    tf.setCellSpacing(0);
    tf.setBorderCollapse(true);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tf.setProperty(docprop::ObjectKind, ObjectTable);
    tf.setProperty(docprop::FieldName, QStringLiteral("表格%1").arg(++tables_));
    return cursor_.insertTable(rows, columns, tf);
  }

  void name(QTextTableCell cell, const QString& field, bool locked) {
    QTextTableCellFormat cf = cell.format().toTableCellFormat();
    cf.setProperty(docprop::FieldName, field);
    if (locked) cf.setProperty(docprop::Locked, true);
    cell.setFormat(cf);
  }

  void leave(QTextTable* t) {
    cursor_ = t->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
  }

  Document doc_;
  QTextCursor cursor_;
  QTextCharFormat base_;
  bool first_ = true;
  int tables_ = 0;
};

QByteArray firstCourse(Paper paper) {
  Writer w(paper);
  w.heading(QStringLiteral("首次病程记录"));
  w.right(QStringLiteral("{日期}"));
  w.line(QStringLiteral("患者{姓名}，{性别}，{年龄}，因“{主诉}”于{入院日期}入院。"));
  w.subheading(QStringLiteral("病例特点："));
  w.line();
  w.subheading(QStringLiteral("初步诊断："));
  w.line(QStringLiteral("{诊断}"));
  w.subheading(QStringLiteral("诊断依据："));
  w.line();
  w.subheading(QStringLiteral("鉴别诊断："));
  w.line();
  w.subheading(QStringLiteral("诊疗计划："));
  w.line();
  w.right(QStringLiteral("医师签名："));
  return w.bytes();
}

QByteArray courseRecord(Paper paper) {
  Writer w(paper);
  w.heading(QStringLiteral("病程记录"));
  w.line(QStringLiteral("{日期}"));
  w.line();
  w.line();
  w.right(QStringLiteral("医师签名："));
  return w.bytes();
}

QByteArray dischargeRecord(Paper paper) {
  Writer w(paper);
  w.heading(QStringLiteral("出院记录"));
  w.fields({{QStringLiteral("姓名"), QStringLiteral("XM")},
            {QStringLiteral("性别"), QStringLiteral("XB")},
            {QStringLiteral("年龄"), QStringLiteral("NL")},
            {QStringLiteral("住院号"), QStringLiteral("ZYH")},
            {QStringLiteral("床号"), QStringLiteral("CH")},
            {QStringLiteral("科室"), QStringLiteral("KS")},
            {QStringLiteral("入院日期"), QStringLiteral("RYRQ")},
            {QStringLiteral("出院日期"), QStringLiteral("CYRQ")},
            {QStringLiteral("住院天数"), QStringLiteral("TS")}});
  w.subheading(QStringLiteral("入院情况："));
  w.line();
  w.subheading(QStringLiteral("入院诊断："));
  w.line(QStringLiteral("{诊断}"));
  w.subheading(QStringLiteral("诊疗经过："));
  w.line();
  w.subheading(QStringLiteral("出院诊断："));
  w.line();
  w.subheading(QStringLiteral("出院情况："));
  w.line();
  w.subheading(QStringLiteral("出院医嘱："));
  w.line();
  w.right(QStringLiteral("医师签名："));
  return w.bytes();
}

QByteArray surgeryRecord(Paper paper) {
  Writer w(paper);
  w.fieldHeading(QStringLiteral("YYMC"), QStringLiteral("手术记录"));
  w.fields({{QStringLiteral("姓名"), QStringLiteral("XM")},
            {QStringLiteral("性别"), QStringLiteral("XB")},
            {QStringLiteral("年龄"), QStringLiteral("NL")},
            {QStringLiteral("科室"), QStringLiteral("KS")},
            {QStringLiteral("床号"), QStringLiteral("CH")},
            {QStringLiteral("住院号"), QStringLiteral("ZYH")}});
  w.line(QStringLiteral("手术日期："));
  w.line(QStringLiteral("术前诊断：{诊断}"));
  w.line(QStringLiteral("术后诊断："));
  w.line(QStringLiteral("手术名称："));
  w.line(QStringLiteral("手术者：            助手："));
  w.line(QStringLiteral("麻醉方式：          麻醉者："));
  w.subheading(QStringLiteral("手术经过："));
  w.line();
  w.right(QStringLiteral("记录者："));
  return w.bytes();
}

QByteArray admissionRecord(Paper paper, bool female) {
  Writer w(paper);
  w.fieldHeading(QStringLiteral("YYMC"), QStringLiteral("医院"));
  w.heading(QStringLiteral("住 院 病 历"));
  w.fields({{QStringLiteral("姓名"), QStringLiteral("姓名")},
            {QStringLiteral("性别"), QStringLiteral("性别")},
            {QStringLiteral("年龄"), QStringLiteral("年龄")},
            {QStringLiteral("出生日期"), QStringLiteral("CSRQ")},
            {QStringLiteral("科室"), QStringLiteral("KS")},
            {QStringLiteral("病室"), QStringLiteral("BS")},
            {QStringLiteral("床号"), QStringLiteral("CH")},
            {QStringLiteral("住院号"), QStringLiteral("ZYH")},
            {QStringLiteral("职业"), QStringLiteral("ZY")},
            {QStringLiteral("入院日期"), QStringLiteral("入院日期")},
            {QStringLiteral("采集时间"), QStringLiteral("采集时间")},
            {QStringLiteral("住址"), QStringLiteral("住址")}});
  w.subheading(QStringLiteral("主诉："));
  w.line(QStringLiteral("{主诉}"));
  w.subheading(QStringLiteral("现病史："));
  w.line();
  w.subheading(QStringLiteral("既往史："));
  w.line();
  w.subheading(QStringLiteral("个人史："));
  w.line();
  if (female) {
    w.subheading(QStringLiteral("月经史："));
    w.line();
  }
  w.subheading(QStringLiteral("婚育史："));
  w.line();
  w.subheading(QStringLiteral("家族史："));
  w.line();
  w.subheading(QStringLiteral("体格检查："));
  w.line(QStringLiteral("T {T}  P {P}  R {R}  Bp {Bp}"));
  w.subheading(QStringLiteral("专科检查："));
  w.line();
  w.subheading(QStringLiteral("辅助检查："));
  w.line();
  w.subheading(QStringLiteral("初步诊断："));
  w.line(QStringLiteral("{诊断}"));
  w.right(QStringLiteral("医师签名："));
  return w.bytes();
}

}  // namespace

QVector<StarterTemplate> starterTemplates(Paper paper) {
  const QString yes = QStringLiteral("是"), no = QStringLiteral("否");
  const QString withHeader = QStringLiteral("真"), without = QStringLiteral("假");
  return {
      {QStringLiteral("成人住院病历"), QStringLiteral("成人住院病历"), QStringLiteral("住院病历"),
       without, no, true, 1, admissionRecord(paper, false)},
      {QStringLiteral("男成人住院病历"), QStringLiteral("男成人住院病历"),
       QStringLiteral("住院病历"), without, no, false, 2, admissionRecord(paper, false)},
      {QStringLiteral("女成人住院病历"), QStringLiteral("女成人住院病历"),
       QStringLiteral("住院病历"), without, no, false, 3, admissionRecord(paper, true)},
      {QStringLiteral("首次病程记录"), QStringLiteral("首次病程记录"),
       QStringLiteral("首次病程记录"), withHeader, no, true, 4, firstCourse(paper)},
      {QStringLiteral("病程记录"), QStringLiteral("病程记录"), QStringLiteral("病程记录"),
       withHeader, yes, true, 5, courseRecord(paper)},
      {QStringLiteral("手术记录"), QStringLiteral("手术记录"), QStringLiteral("手术记录"),
       withHeader, yes, true, 6, surgeryRecord(paper)},
      {QStringLiteral("出院记录"), QStringLiteral("出院记录"), QStringLiteral("出院记录"),
       withHeader, no, true, 7, dischargeRecord(paper)},
  };
}

}  // namespace wb::schema
