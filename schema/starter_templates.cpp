/*
 * Builds the seven starter format templates for one paper size as serialized documents, and swaps
 * in those templates where a row of the template tables holds, byte for byte, a document an
 * earlier build shipped. A private Writer appends paragraphs and bordered tables to one Document
 * through a single cursor. Each template function drives a fresh Writer and returns its bytes.
 * starterTemplates pairs those bytes with the row values. ReplaceShippedStarterTemplates maps each
 * earlier SHA-256 digest to the current template of the same key and paper, scans both template
 * tables, and updates the matching rows by 编号.
 */
#include "schema/starter_templates.h"

#include <QCryptographicHash>
#include <QHash>
#include <QTextCursor>
#include <QTextTable>

#include "platform/db/database.h"
#include "platform/document/document_model.h"

namespace wb::schema {

namespace {

// Writes a document with a cursor: headings, paragraphs and tables whose
// cells carry the field names that the fill writes to.
class Writer {
 public:
  // Only B5 sets a page size; A4 keeps the size the Document starts with. The 宋体 10.5 pt base
  // format is kept in base_ so every later paragraph and cell derives its format from it, and it
  // is set on the cursor and the opening block so even an empty document starts in it.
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

  // The four paragraph kinds differ only in alignment, point size and weight; each call appends
  // one block.
  void heading(const QString& text) { paragraph(text, Qt::AlignHCenter, 16, true); }
  void subheading(const QString& text) { paragraph(text, Qt::AlignLeft, 12, true); }
  void line(const QString& text = QString()) { paragraph(text, Qt::AlignLeft, 10.5, false); }
  void right(const QString& text) { paragraph(text, Qt::AlignRight, 10.5, false); }

  // A heading cell filled by a field (for example the hospital name).
  void fieldHeading(const QString& field, const QString& text) {
    // The heading lies in a one-cell table so the cell can carry a locked field name for the fill,
    // while the text written here shows in it.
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
    // Rounded-up division with a label column and a value column per pair: 9 pairs at 3 per row
    // give 3 rows of 6 cells, and 7 pairs also give 3 rows, the last row holding one pair and four
    // empty cells.
    const int rows = (pairs.size() + perRow - 1) / perRow;
    QTextTable* t = table(rows, perRow * 2);
    for (int i = 0; i < pairs.size(); ++i) {
      // Pair i lands in row i/perRow, its label in column (i%perRow)*2 and its value just to the
      // right; pair 4 at 3 per row takes row 1, columns 2 and 3.
      QTextTableCell label = t->cellAt(i / perRow, (i % perRow) * 2);
      label.firstCursorPosition().insertText(pairs[i].first, base_);
      const QTextTableCell value = t->cellAt(i / perRow, (i % perRow) * 2 + 1);
      // The value the fill writes here takes the face and size of its label.
      // Merged: the format of a cell's first block is the cell's own format,
      // and setting it whole would take the field's name and lock away.
      value.firstCursorPosition().mergeBlockCharFormat(base_);
      name(value, pairs[i].second, true);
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
    // A new document already holds one empty block, so the first paragraph formats that block
    // instead of inserting another; otherwise the document would open with a blank line. first_ is
    // shared with table() for the same reason.
    if (first_) {
      cursor_.setBlockFormat(b);
      cursor_.setBlockCharFormat(f);
    } else {
      cursor_.insertBlock(b, f);
    }
    first_ = false;
    // Setting the cursor's char format too makes text later typed at this point take the
    // paragraph's format, not the one it had before.
    cursor_.setCharFormat(f);
    cursor_.insertText(text, f);
  }

  QTextTable* table(int rows, int columns) {
    // After other content the table needs a block of its own to be inserted from; as the first
    // object it uses the document's opening block.
    if (!first_) cursor_.insertBlock();
    first_ = false;
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellPadding(3);
    tf.setCellSpacing(0);
    tf.setBorderCollapse(true);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // Each table is marked as a table object and named 表格1, 表格2 and so on in the order written,
    // counted by tables_.
    tf.setProperty(docprop::ObjectKind, ObjectTable);
    tf.setProperty(docprop::FieldName, QStringLiteral("表格%1").arg(++tables_));
    return cursor_.insertTable(rows, columns, tf);
  }

  void name(QTextTableCell cell, const QString& field, bool locked) {
    // Starting from the cell's current format keeps what is already set on it; only the name and
    // the lock are added.
    QTextTableCellFormat cf = cell.format().toTableCellFormat();
    cf.setProperty(docprop::FieldName, field);
    if (locked) cf.setProperty(docprop::Locked, true);
    cell.setFormat(cf);
  }

  void leave(QTextTable* t) {
    // Moves past the table into the block that follows it, so the next paragraph goes below the
    // table rather than into its last cell.
    cursor_ = t->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
  }

  Document doc_;
  QTextCursor cursor_;
  QTextCharFormat base_;
  bool first_ = true;
  int tables_ = 0;
};

// Text in braces such as {姓名} is plain paragraph text here; unlike the value cells written by
// fields(), it carries no field name property.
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

// With female false this yields the same document for 成人住院病历 and 男成人住院病历, which is why the shipped
// digests list only the former.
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
  // This section is the only difference between the female admission record and the other one.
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

// The documents that earlier builds shipped as starter templates, by their
// SHA-256: first those of the first builds (the line under each heading in
// the heading's format), then those whose value cells lost their field names.
// 成人住院病历 and 男成人住院病历 were always one document.
struct ShippedBefore {
  Paper paper;
  const char* key;
  // Lowercase hex, which is the form QCryptographicHash's toHex() produces for the comparison
  // below.
  const char* sha256;
};
// Each key must equal a StarterTemplate key for the replacement to find a template; an entry with
// no match contributes nothing. A 男成人住院病历 row holding an old document matches the 成人住院病历 digests,
// because the two documents were identical.
const ShippedBefore kShippedBefore[] = {
    {Paper::A4, "成人住院病历", "5053ade37579c7bb84d9aa66e904bda777afce904eda97292efba8982d326e98"},
    {Paper::A4, "成人住院病历", "dedcd4dcc7233dc5e033ba0a53dd1265c4d420646570bd9dba6505c99408a49a"},
    {Paper::A4, "女成人住院病历",
     "44d4446f7045c6bf59048b63a7881650ae2cbbf21d05655d9102994b33f538d9"},
    {Paper::A4, "女成人住院病历",
     "e85af6c05c97cd6153f788926dc679d8d917538cdbf98715b015d0abedb4f454"},
    {Paper::A4, "首次病程记录", "913aa8f1d0184a930f494ba700ca38d142192963eb3459dff2a472644dbba8a3"},
    {Paper::A4, "首次病程记录", "6edabeb8b0f633e9b34e4d999f6b3ffda11206c9547228858aa949cfdfee4955"},
    {Paper::A4, "病程记录", "10a6ccf49f634a2bbb366c333b3455623c3cf119cb45538b1cb67cda47411a08"},
    {Paper::A4, "病程记录", "7e97af1735e561348c7c7c3b46f2e12c2d88d88f8503448f4cbe22d19159d53f"},
    {Paper::A4, "手术记录", "cb0ecc8275a3c7776e38918118fc7b98539c8b009b8dce7dc8510b827a0934c8"},
    {Paper::A4, "手术记录", "a69df51f50723220c3dee7a593ed76d666e64eb2d09f1a219865ddb81e3976b0"},
    {Paper::A4, "出院记录", "bc9f5a3cdb9fd1fd47a3debd3e70098a229c0ac4149330c1ee4ab24f4f2e1baa"},
    {Paper::A4, "出院记录", "2d43b68dd43adf921b64917e5fbfde68658ca40688964819459a5cf59042da43"},
    {Paper::B5, "成人住院病历", "6674200c5ec319364485a1f931be1a45deeb6c403d95d13f089e35ec866c1543"},
    {Paper::B5, "成人住院病历", "ae1aa91bf085d1de0eef1b98f2a9105f87c1761a19bd5d858c2f124f5b7cb9e9"},
    {Paper::B5, "女成人住院病历",
     "ba4a1e27703f7f1da6732c269613b0d1a3442739ea0e6b2fd8a71a9fd606d127"},
    {Paper::B5, "女成人住院病历",
     "bddc6e379e343ec05ba0dd490b3065556da6abb465ef829e24e9e1a2fef2bbd6"},
    {Paper::B5, "首次病程记录", "c9165e46b1a2d48fb2f9bf8f8e3b53c50d08f0d67d2cea0a44d165ac61dedddd"},
    {Paper::B5, "首次病程记录", "c974634b8e966184be67c27cbe8bc58e4d84478614e2e354bdcccc55d74d3836"},
    {Paper::B5, "病程记录", "91734257f5c06b6f6672fa3f910177786d92d9d58877292dfce8d06a611eb823"},
    {Paper::B5, "病程记录", "4b2274e59d6c165c15382af088a42edbbce5d73b9a1fdbb0eb59181513a34906"},
    {Paper::B5, "手术记录", "4a35be38fb954008018c758ba2a3c436bb164581d8cbb0fdcf8b3de103673456"},
    {Paper::B5, "手术记录", "8c21445f058f3ee32d1e0332d212f1d912696099bd32b004527ad8412a0ef9f3"},
    {Paper::B5, "出院记录", "de5263e20ba08d1ba1f30fe385e773815560a4223efbafe1b47ace6d1a0d2fd4"},
    {Paper::B5, "出院记录", "dc749b947a8eb0d80c94f9222832ae8c753dd10e38773905cbc5311943149bbe"},
};

}  // namespace

// The header and repeat flags are kept as the texts 真/假 and 是/否 that their columns store. The
// order values run 1 to 7, and only the 男 and 女 admission records start hidden. Each call builds
// every document again.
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

// Builds a map from each earlier digest to this build's bytes first, then rewrites matching rows.
// A row whose bytes differ from every listed digest, such as a template the ward edited, is never
// touched.
bool ReplaceShippedStarterTemplates(wb::Database& db) {
  // Each shipped document is replaced by this build's template of the same
  // kind and paper, whichever row (and table) holds it.
  QHash<QByteArray, QByteArray> mended;
  // Both papers are handled in one pass because a stored row's paper is unknown; the digest alone
  // decides which template it gets.
  for (Paper paper : {Paper::A4, Paper::B5}) {
    const QVector<StarterTemplate> now = starterTemplates(paper);
    for (const ShippedBefore& shipped : kShippedBefore) {
      if (shipped.paper != paper) continue;
      // Matching by key ties each earlier digest to the template of its own kind on its own paper.
      for (const StarterTemplate& t : now)
        if (t.key == QString::fromUtf8(shipped.key)) mended.insert(shipped.sha256, t.data);
    }
  }
  // The same map serves both tables, so a shipped document is replaced in whichever table it sits.
  for (const QString& table : {QStringLiteral("A格式模板"), QStringLiteral("B格式模板")}) {
    QVector<QPair<qint64, QByteArray>> replace;
    {
      // The rows to change are collected while reading and written only after the query's scope
      // has ended, so no update runs while the table is still being read.
      Query q = db.query(QStringLiteral("SELECT 编号, 数据 FROM %1").arg(table));
      if (!q.ok()) return false;
      while (q.next()) {
        // Hashes the stored bytes; a document that differs by a single byte gives another digest
        // and stays as it is.
        const QByteArray digest =
            QCryptographicHash::hash(q.bytes(QStringLiteral("数据")), QCryptographicHash::Sha256)
                .toHex();
        const auto it = mended.constFind(digest);
        if (it != mended.cend()) replace << qMakePair(q.integer(QStringLiteral("编号")), *it);
      }
    }
    // The first failed update returns false at once; updates already made remain inside the
    // caller's transaction, whose outcome decides them.
    for (const auto& [id, data] : replace)
      if (!db.exec(QStringLiteral("UPDATE %1 SET 数据=? WHERE 编号=?").arg(table), {data, id}))
        return false;
  }
  return true;
}

}  // namespace wb::schema
