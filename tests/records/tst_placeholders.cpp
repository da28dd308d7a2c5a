#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextTable>

#include "platform/document/document_editor.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "records/placeholders.h"
#include "schema/starter_templates.h"
#include "startup/app_state.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {

// A document with `text` as its body and one table whose cells bear `names`
// (the first one locked).
QByteArray templateBytes(const QString& text, const QStringList& names = {}) {
  wb::Document doc;
  QTextCursor c(doc.body());
  c.insertText(text);
  if (!names.isEmpty()) {
    c.insertBlock();
    QTextTable* t = c.insertTable(1, names.size());
    for (int i = 0; i < names.size(); ++i) {
      QTextTableCell cell = t->cellAt(0, i);
      QTextTableCellFormat f = cell.format().toTableCellFormat();
      f.setProperty(wb::docprop::FieldName, names[i]);
      if (i == 0) f.setProperty(wb::docprop::Locked, true);
      cell.setFormat(f);
      cell.firstCursorPosition().insertText("old");
    }
  }
  return doc.toBytes();
}

QString cellText(wb::DocumentEditor& e, int column) {
  for (QTextFrame* f : wb::allFrames(e.document()->body()->rootFrame()))
    if (auto* t = qobject_cast<QTextTable*>(f)) {
      QTextTableCell cell = t->cellAt(0, column);
      QTextCursor c = cell.firstCursorPosition();
      c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
      return c.selectedText();
    }
  return {};
}

void setPatient() {
  AppState& s = app();
  s.patientName = "张三";
  s.patientSex = "男";
  s.patientAge = "45岁";
  s.patientBed = "12";
  s.patientInpatientNo = "2013001";
  s.patientWard = "3";
  s.patientDiagnosis = "肺炎";
  s.patientComplaint = "咳嗽<b>三天</b>";
  s.patientAdmissionDate = "2013年3月4日23时";
  s.patientBirthDate = "1968年7月25日";
  s.hospitalName = "第一医院";
  s.currentDepartment = "内科";
  s.patientDepartment = "内科";
}

}  // namespace

class TstPlaceholders : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void dateForms_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("halfDay");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("longMinute");
    QTest::newRow("20:07") << QTime(20, 7) << "2013-3-5-8Pm"
                           << "2013-3-5 20：07"
                           << "2013年3月5日20时7分";
    QTest::newRow("12:30") << QTime(12, 30) << "2013-3-5-0Pm"
                           << "2013-3-5 12：30"
                           << "2013年3月5日12时30分";
    QTest::newRow("00:05") << QTime(0, 5) << "2013-3-5-0Am"
                           << "2013-3-5 00：05"
                           << "2013年3月5日0时5分";
  }
  void dateForms() {
    QFETCH(QTime, time);
    QFETCH(QString, halfDay);
    QFETCH(QString, clock);
    QFETCH(QString, longMinute);
    const DateForms f = MakeDateForms(QDateTime(QDate(2013, 3, 5), time));
    QCOMPARE(f.halfDay, halfDay);
    QCOMPARE(f.clock, clock);
    QCOMPARE(f.longMinute, longMinute);
    QCOMPARE(f.longDate, QString("2013年3月5日"));
    QCOMPARE(f.shortDate, QString("2013-3-5"));
    // An unreadable date gives empty forms, not the year 100.
    QCOMPARE(MakeDateForms(wb::ToDateTime("不详")).longDate, QString());
  }

  void fillTable() {
    TestProgram p;
    setPatient();
    wb::clock::setFixed(QDateTime(QDate(2013, 3, 5), QTime(20, 7)));
    wb::DocumentEditor e;
    QVERIFY(
        e.LoadDocumentBytes(templateBytes("{姓名}|{性别}|{床号}|{日期}|{日期1}|{日期3}|{入院日期}|{"
                                          "入院日期4}|{出生日期}|{天数}|{主诉}|{未知}",
                                          {"XM", "XB", "RQ", "ZS", "LSYZ"})));
    e.SetDocumentProtection(1);  // the fill writes into protected documents' cells as well
    FillRecordPlaceholders(&e);
    QCOMPARE(
        e.GetSheetText().section("\r\n", 0, 0),
        QString(
            "张三|男性|12床|2013-3-5 20：07|2013-3-5-8Pm|2013年3月5日20时7分|2013年3月4日23时0分|"
            "2013-3-4 23：00|1968年7月25日|0|咳嗽<b>三天</b>|{未知}"));
    QCOMPARE(cellText(e, 0), QString("张三"));  // locked, filled all the same
    QCOMPARE(cellText(e, 1), QString("男"));
    QCOMPARE(cellText(e, 2), QString("2013-3-5 20：07"));
    QCOMPARE(cellText(e, 4), QString("第一医院临时医嘱单"));
    QVERIFY(e.IsDocumentModified());
    // Days in hospital count whole days since admission.
    wb::clock::setFixed(QDateTime(QDate(2013, 3, 5), QTime(23, 0)));
    QVERIFY(e.LoadDocumentBytes(templateBytes("{天数}")));
    FillRecordPlaceholders(&e);
    QCOMPARE(e.GetSheetText(), QString("1"));
  }

  void fieldValueWithLineBreaksAndUnreadableDates() {
    TestProgram p;
    setPatient();
    app().patientComplaint = "第一行\r\n第二行";
    app().patientAdmissionDate = "不详";
    app().patientBirthDate = "";
    wb::DocumentEditor e;
    QVERIFY(e.LoadDocumentBytes(templateBytes("{入院日期}|{出生日期}|{天数}", {"ZS", "RYRQ"})));
    FillRecordPlaceholders(&e);
    QCOMPARE(e.GetSheetText().section("\r\n", 0, 0), QString("||"));
    QCOMPARE(cellText(e, 0), QString("第一行") + QChar(QChar::LineSeparator) + "第二行");
    QCOMPARE(cellText(e, 1), QString());
  }

  void continuationHeader_data() {
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("bytes");
    QTest::newRow("B5 none") << "B5数据" << false << 74;
    QTest::newRow("A4 none") << "A4数据" << false << 83;
    QTest::newRow("B5 all") << "B5数据" << true << 74;
    QTest::newRow("A4 all") << "A4数据" << true << 83;
  }
  void continuationHeader() {
    QFETCH(QString, paper);
    QFETCH(bool, all);
    QFETCH(int, bytes);
    TestProgram p;
    setPatient();
    AppState& s = app();
    s.paperField = paper;
    s.headerShowsName = s.headerShowsDepartment = s.headerShowsWard = s.headerShowsBed =
        s.headerShowsInpatientNo = all;
    const QString header = ContinuationHeader();
    QCOMPARE(header.section('\r', 0, 0), QString("第一医院病历续页"));
    const QString line2 = header.section('\r', 1, 1);
    QCOMPARE(wb::gbkLength(line2), bytes);
    if (all) {
      QVERIFY(line2.startsWith("姓名：张三   科室：内科") ||
              line2.startsWith("姓名：张三       科室：内科"));
      QVERIFY(line2.endsWith("住院号：2013001"));
      QVERIFY(line2.contains("床号：12床"));
    } else {
      QCOMPARE(line2.trimmed(), QString());
    }
    // A name too long for the width adds no filler.
    s.patientName = QString(40, QChar(u'长'));
    const QString longLine = ContinuationHeader().section('\r', 1, 1);
    if (all)
      QVERIFY(longLine.contains(QString(40, QChar(u'长')) +
                                (paper == "B5数据" ? "   科室" : "       科室")));
  }

  // The header is drawn in the documents' face, where a blank is half a Chinese
  // character: line 2 has one drawn width whatever the name's length.
  void headerLinesUpOnThePage_data() {
    QTest::addColumn<QString>("paper");
    QTest::newRow("A4") << "A4数据";
    QTest::newRow("B5") << "B5数据";
  }
  void headerLinesUpOnThePage() {
    QFETCH(QString, paper);
    TestProgram p;
    setPatient();
    AppState& s = app();
    s.paperField = paper;
    s.headerShowsName = s.headerShowsDepartment = s.headerShowsWard = s.headerShowsBed =
        s.headerShowsInpatientNo = true;
    s.addedTemplateHeader = "真";
    const auto starters = wb::schema::starterTemplates(paper == "B5数据" ? wb::schema::Paper::B5
                                                                         : wb::schema::Paper::A4);
    QList<qreal> widths;
    for (const QString& name : {QString("张三"), QString("欧阳娜娜")}) {
      s.patientName = name;
      wb::DocumentEditor e;
      QVERIFY(e.LoadDocumentBytes(starters.at(4).data));  // 病程记录, a template with the header
      FillRecordPlaceholders(&e);
      QTextDocument* header = e.document()->header();
      header->size();  // lays it out
      const QTextBlock line2 = header->begin().next();
      QVERIFY(line2.text().contains(name));
      QCOMPARE(line2.layout()->lineCount(), 1);
      widths << line2.layout()->lineAt(0).naturalTextWidth();
    }
    QVERIFY(widths.first() > 0);
    QCOMPARE(widths.first(), widths.last());
  }

  // A value written into an empty named cell takes the face and size of its
  // label; one written over text keeps that text's format.
  void filledValuesTakeTheirCellsFace() {
    TestProgram p;
    setPatient();
    wb::Document doc;
    QTextCursor c(doc.body());
    QTextTable* t = c.insertTable(1, 3);
    QTextCharFormat label;
    label.setFontFamilies(QStringList{"楷体_GB2312"});
    label.setFontPointSize(14);
    t->cellAt(0, 0).firstCursorPosition().insertText("姓名", label);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(9);
    t->cellAt(0, 2).firstCursorPosition().insertText("old", bold);
    for (int column : {1, 2}) {
      QTextTableCell cell = t->cellAt(0, column);
      QTextTableCellFormat f = cell.format().toTableCellFormat();
      f.setProperty(wb::docprop::FieldName, column == 1 ? "XM" : "NL");
      cell.setFormat(f);
    }
    wb::DocumentEditor e;
    QVERIFY(e.LoadDocumentBytes(doc.toBytes()));
    FillRecordPlaceholders(&e);
    QCOMPARE(cellText(e, 1), QString("张三"));
    auto formatIn = [&](int column) {
      QTextTable* table = nullptr;
      for (QTextFrame* f : wb::allFrames(e.document()->body()->rootFrame()))
        if (!table) table = qobject_cast<QTextTable*>(f);
      QTextCursor at = table->cellAt(0, column).firstCursorPosition();
      at.movePosition(QTextCursor::NextCharacter);
      return at.charFormat();
    };
    QCOMPARE(formatIn(1).fontFamilies().toStringList(), QStringList{"楷体_GB2312"});
    QCOMPARE(formatIn(1).fontPointSize(), 14.0);
    QCOMPARE(formatIn(2).fontPointSize(), 9.0);
    QCOMPARE(formatIn(2).fontWeight(), int(QFont::Bold));
    QVERIFY(!formatIn(2).hasProperty(QTextFormat::FontFamilies));

    // The starter templates: every filled value in the face and size of its label.
    app().addTemplateKey = "出院记录";
    for (const auto& starter : wb::schema::starterTemplates(wb::schema::Paper::A4)) {
      wb::DocumentEditor record;
      QVERIFY(record.LoadDocumentBytes(starter.data));
      FillRecordPlaceholders(&record);
      for (QTextFrame* f : wb::allFrames(record.document()->body()->rootFrame())) {
        auto* table = qobject_cast<QTextTable*>(f);
        if (!table || table->columns() < 2) continue;
        for (int column = 1; column < table->columns(); column += 2) {
          QTextCursor labelAt = table->cellAt(0, column - 1).firstCursorPosition();
          QTextCursor valueAt = table->cellAt(0, column).firstCursorPosition();
          labelAt.movePosition(QTextCursor::NextCharacter);
          valueAt.movePosition(QTextCursor::NextCharacter);
          if (table->cellAt(0, column).lastCursorPosition().position() == valueAt.position() - 1)
            continue;  // a field this fill leaves empty
          QCOMPARE(valueAt.charFormat().fontFamilies(), labelAt.charFormat().fontFamilies());
          QCOMPARE(valueAt.charFormat().fontPointSize(), labelAt.charFormat().fontPointSize());
        }
      }
    }
  }

  void headerWrittenOnlyForTemplatesThatAskForIt() {
    TestProgram p;
    setPatient();
    app().paperField = "B5数据";
    wb::Document doc;
    QTextCursor(doc.header()).insertText("模板自带页眉");
    wb::DocumentEditor e;
    QVERIFY(e.LoadDocumentBytes(doc.toBytes()));
    app().addedTemplateHeader = "假";
    FillRecordPlaceholders(&e);
    QCOMPARE(e.GetPageHeaderText(), QString("模板自带页眉"));
    app().addedTemplateHeader = "真";
    FillRecordPlaceholders(&e);
    QCOMPARE(e.GetPageHeaderText().section('\r', 0, 0), QString("第一医院病历续页"));
  }

  void keysThatChangeFields() {
    TestProgram p;
    setPatient();
    app().patientSex = "女";
    wb::DocumentEditor e;
    const QByteArray bytes = templateBytes("{性别}", {"XB", "YYMC", "CSRQ", "采集时间", "KS0"});
    app().addTemplateKey = "首页";
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    QCOMPARE(e.GetSheetText().section("\r\n", 0, 0), QString("女性"));
    QCOMPARE(cellText(e, 0), QString("2"));
    QCOMPARE(cellText(e, 1), QString("第一医院"));
    app().addTemplateKey = "手术记录";
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    QCOMPARE(cellText(e, 0), QString("女"));
    QCOMPARE(cellText(e, 1), QString("第一医院手术记录"));
    QCOMPARE(cellText(e, 3), QString("old"));  // no admission block for this key

    // The admission block: real birth date kept, header twins emptied.
    app().addTemplateKey = "女成人住院病历";
    app().headerShowsDepartment = false;
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    QCOMPARE(cellText(e, 1), QString("第一医院"));
    QCOMPARE(cellText(e, 2), QString("1968年7月25日"));
    QCOMPARE(cellText(e, 3), QString("2013年3月4日23时"));
    QCOMPARE(cellText(e, 4), QString());
    // Without a birth date: estimated from the age in years; other units give the admission year.
    app().patientBirthDate = "";
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    QCOMPARE(cellText(e, 2), QString("1968年1月1日"));
    app().patientAge = "3月";
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    QCOMPARE(cellText(e, 2), QString("2013年1月1日"));
    // "住院病历" in the middle of a key does not run the block.
    app().addTemplateKey = "成人住院病历补充";
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    QCOMPARE(cellText(e, 3), QString("old"));
  }
};

QTEST_MAIN(TstPlaceholders)
#include "tst_placeholders.moc"
