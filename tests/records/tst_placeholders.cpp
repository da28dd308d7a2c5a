/*
 * Tests how FillRecordPlaceholders fills records from the patient fields held in the global
 * AppState. It replaces brace placeholders in body text and writes into table cells tagged with a
 * FieldName property, with the time fixed through wb::clock::setFixed. Helpers build template
 * documents in memory, turn them into bytes and load them into a DocumentEditor, so every case
 * goes through the same load path. Each test creates a TestProgram before setting fields with
 * setPatient, because the fill reads app() when it runs. The tests also cover MakeDateForms, the
 * continuation page header and its drawn width, the format a filled value takes, and how the
 * addTemplateKey value changes which fields are written and how.
 */
#include <QMap>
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
  // With no names the document holds only the body text, so GetSheetText returns just that text,
  // which the 天数 check in fillTable relies on.
  if (!names.isEmpty()) {
    c.insertBlock();
    QTextTable* t = c.insertTable(1, names.size());
    for (int i = 0; i < names.size(); ++i) {
      QTextTableCell cell = t->cellAt(0, i);
      QTextTableCellFormat f = cell.format().toTableCellFormat();
      f.setProperty(wb::docprop::FieldName, names[i]);
      // Only column 0 is locked, so fillTable can show that a locked cell is filled anyway.
      if (i == 0) f.setProperty(wb::docprop::Locked, true);
      cell.setFormat(f);
      // "old" marks a cell the fill never touched; several checks compare against it to show a
      // field was left alone.
      cell.firstCursorPosition().insertText("old");
    }
  }
  return doc.toBytes();
}

// Reads row 0 of the first table found in the body's frame tree, from the cell's first to its last
// cursor position; with no table in the document the result is an empty string.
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

// Baseline patient and hospital fields, set on the global AppState after the test's TestProgram
// exists; the complaint carries literal <b> markup so fillTable can show it lands as plain text.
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

// Where a value lands: a text placeholder ("{姓名}") or the name of a cell (XM).
using Landed = QMap<QString, QString>;

// Fills one document that holds every place the fill knows (each text
// placeholder in a paragraph of its own, each name on a cell of one table) for
// a patient whose every field differs from the others, with template key
// `key`, and gives the text each place holds afterwards.
Landed fillEveryPlace(const QString& key, const QStringList& placeholders,
                      const QStringList& cells) {
  // The TestProgram lives only for this call; the results are copied into the returned map before
  // it is destroyed.
  TestProgram p;
  setPatient();
  AppState& s = app();
  s.patientAddress = "北京路1号";
  s.patientDepartment = "外科";  // the login's is 内科
  // Plain text here, unlike setPatient's complaint, so the expected values need no markup.
  s.patientComplaint = "咳嗽三天";
  s.patientAttendingDoctor = "王医生";
  s.patientWard = "5";
  s.patientMedicalCardNo = "YB778";
  s.patientOccupation = "教师";
  s.patientBirthDate = "1968年7月25日";
  s.patientPhone = "13800001111";
  s.patientIdCardNo = "110101196807250011";
  s.patientContact = "李四";
  s.patientContactRelation = "配偶";
  s.patientTemperature = "36.8";
  s.patientPulse = "88";
  s.patientRespiration = "20";
  s.patientBloodPressure = "120/80";
  s.patientAdmissionDate = "2013年3月4日8时5分";
  // Name, department and bed are chosen as header items, and ward and inpatient number are not;
  // the admission rows expect the unchosen items and their twins emptied.
  s.headerShowsName = s.headerShowsDepartment = s.headerShowsBed = true;
  s.headerShowsWard = s.headerShowsInpatientNo = false;
  s.addTemplateKey = key;
  // 假 leaves the page header alone, as headerWrittenOnlyForTemplatesThatAskForIt shows.
  s.addedTemplateHeader = "假";
  // The clock stands two days and about twelve hours after the 08:05 admission, so 天数 comes out as
  // 2 and every date form reads 20:07.
  wb::clock::setFixed(QDateTime(QDate(2013, 3, 6), QTime(20, 7)));

  wb::Document doc;
  QTextCursor c(doc.body());
  for (int i = 0; i < placeholders.size(); ++i) {
    if (i > 0) c.insertBlock();
    // Each paragraph reads "index|placeholder|", so after the fill the middle part is what
    // replaced placeholder number index; for example "0|{姓名}|" becomes "0|张三|".
    c.insertText(QString("%1|%2|").arg(i).arg(placeholders[i]));
  }
  c.insertBlock();
  // Column 0 holds the name as a visible label, and column 1 carries the FieldName and starts as
  // "old".
  QTextTable* t = c.insertTable(cells.size(), 2);
  for (int i = 0; i < cells.size(); ++i) {
    t->cellAt(i, 0).firstCursorPosition().insertText(cells[i]);
    QTextTableCell cell = t->cellAt(i, 1);
    QTextTableCellFormat f = cell.format().toTableCellFormat();
    f.setProperty(wb::docprop::FieldName, cells[i]);
    cell.setFormat(f);
    cell.firstCursorPosition().insertText("old");
  }
  wb::DocumentEditor e;
  // An empty map makes every row fail its contains check instead of reading a missing editor.
  if (!e.LoadDocumentBytes(doc.toBytes())) return {};
  FillRecordPlaceholders(&e);

  Landed landed;
  for (QTextBlock b = e.document()->body()->begin(); b.isValid(); b = b.next()) {
    const QStringList parts = b.text().split('|');
    // Exactly three parts picks out the numbered paragraphs; paragraphs inside lists or table
    // cells are skipped.
    if (parts.size() == 3 && !b.textList() && !QTextCursor(b).currentTable())
      landed.insert(placeholders.value(parts[0].toInt()), parts[1]);
  }
  for (QTextFrame* f : wb::allFrames(e.document()->body()->rootFrame()))
    if (auto* table = qobject_cast<QTextTable*>(f))
      for (int r = 0; r < table->rows(); ++r) {
        const QTextTableCell cell = table->cellAt(r, 1);
        QTextCursor text = cell.firstCursorPosition();
        text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        // Keyed by the cell's FieldName; QMap::insert replaces, so a name on two rows would keep
        // only the later row's text.
        landed.insert(cell.format().property(wb::docprop::FieldName).toString(),
                      text.selectedText());
      }
  return landed;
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
    // halfDay takes the hour modulo 12 with Am before noon: 20:07 gives 8Pm, 12:30 gives 0Pm and
    // 00:05 gives 0Am. clock pads to two digits with a full-width colon, and longMinute does not
    // pad.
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
    // The body paragraph is the first line of the sheet text, and the table follows after \r\n.
    // The expected text shows 性 added after the sex, 床 after the bed, 0分 for an admission time
    // without minutes, {未知} left as it is, and 天数 0 because admission at 23:00 the day before is
    // less than one whole day before 20:07.
    QCOMPARE(
        e.GetSheetText().section("\r\n", 0, 0),
        QString(
            "张三|男性|12床|2013-3-5 20：07|2013-3-5-8Pm|2013年3月5日20时7分|2013年3月4日23时0分|"
            "2013-3-4 23：00|1968年7月25日|0|咳嗽<b>三天</b>|{未知}"));
    QCOMPARE(cellText(e, 0), QString("张三"));  // locked, filled all the same
    // The XB cell gets the bare sex, while the {性别} placeholder gets it with 性 appended.
    QCOMPARE(cellText(e, 1), QString("男"));
    QCOMPARE(cellText(e, 2), QString("2013-3-5 20：07"));
    // LSYZ is the hospital name followed by the order sheet's title.
    QCOMPARE(cellText(e, 4), QString("第一医院临时医嘱单"));
    QVERIFY(e.IsDocumentModified());
    // Days in hospital count whole days since admission.
    wb::clock::setFixed(QDateTime(QDate(2013, 3, 5), QTime(23, 0)));
    // The same editor is reloaded with a body-only template, so the sheet text is just the day
    // count: 23:00 on the next day is exactly one whole day.
    QVERIFY(e.LoadDocumentBytes(templateBytes("{天数}")));
    FillRecordPlaceholders(&e);
    QCOMPARE(e.GetSheetText(), QString("1"));
  }

  // Every text placeholder and every named cell the fill knows, for a patient
  // whose every field differs, admitted 2013-3-4 08:05, filled 2013-3-6 20:07:
  // the text that lands in each place. The admission block (a key ending in
  // 住院病历) fills its own cells and the header cells by the chosen header
  // items (name, department and bed chosen; ward and number not).
  void everyPlaceGetsItsValue_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("expected");
    const QString plain = "出院记录", admission = "成人住院病历";
    // Each pair is a placeholder and the text expected in its paragraph; the placeholder also
    // names the row.
    const char* const texts[][2] = {
        {"{姓名}", "张三"},
        {"{性别}", "男性"},
        {"{年龄}", "45岁"},
        {"{诊断}", "肺炎"},
        {"{床号}", "12床"},
        {"{住址}", "北京路1号"},
        {"{科室}", "外科"},
        {"{主诉}", "咳嗽三天"},
        {"{住院号}", "2013001"},
        {"{主管医生}", "王医生"},
        {"{病室}", "5"},
        {"{医疗证号}", "YB778"},
        {"{职业}", "教师"},
        {"{出生日期}", "1968年7月25日"},
        {"{联系电话}", "13800001111"},
        {"{身份证号}", "110101196807250011"},
        {"{联系人}", "李四"},
        {"{患者关系}", "配偶"},
        {"{T}", "36.8"},
        {"{P}", "88"},
        {"{R}", "20"},
        {"{Bp}", "120/80"},
        {"{天数}", "2"},
        {"{日期5}", "2013年3月6日"},
        {"{日期4}", "2013年3月6日20时"},
        {"{日期3}", "2013年3月6日20时7分"},
        {"{日期2}", "2013-3-6"},
        {"{日期1}", "2013-3-6-8Pm"},
        {"{日期}", "2013-3-6 20：07"},
        {"{入院日期}", "2013年3月4日8时5分"},
        {"{入院日期1}", "2013年3月4日8时"},
        {"{入院日期2}", "2013年3月4日"},
        {"{入院日期3}", "2013-3-4"},
        {"{入院日期4}", "2013-3-4 08：05"},
        {"{入院日期5}", "2013-3-4-8Am"},
    };
    // RYRQ gives the date alone and RYRQ2 gives minutes, the reverse of {入院日期} and {入院日期2}.
    const char* const cells[][2] = {
        {"XM", "张三"},
        {"XB", "男"},
        {"NL", "45岁"},
        {"ZD", "肺炎"},
        {"CH", "12床"},
        {"ZZ", "北京路1号"},
        {"KS", "外科"},
        {"ZS", "咳嗽三天"},
        {"ZYH", "2013001"},
        {"ZGYS", "王医生"},
        {"BS", "5"},
        {"YLZH", "YB778"},
        {"ZY", "教师"},
        {"CSRQ", "1968年7月25日"},
        {"LXDH", "13800001111"},
        {"SFZH", "110101196807250011"},
        {"LXR", "李四"},
        {"HZGX", "配偶"},
        {"T", "36.8"},
        {"P", "88"},
        {"R", "20"},
        {"Bp", "120/80"},
        {"TS", "2"},
        {"RQ5", "2013年3月6日"},
        {"RQ4", "2013年3月6日20时"},
        {"RQ3", "2013年3月6日20时7分"},
        {"RQ2", "2013-3-6"},
        {"RQ1", "2013-3-6-8Pm"},
        {"RQ", "2013-3-6 20：07"},
        {"RYRQ", "2013年3月4日"},
        {"RYRQ1", "2013年3月4日8时"},
        {"RYRQ2", "2013年3月4日8时5分"},
        {"RYRQ3", "2013-3-4"},
        {"RYRQ4", "2013-3-4 08：05"},
        {"RYRQ5", "2013-3-4-8Am"},
        {"CYRQ", "2013年3月6日"},
        {"LSYZ", "第一医院临时医嘱单"},
        {"CQYZ", "第一医院长期医嘱单"},
        {"YYMC", "第一医院"},
        // Only the admission block writes these.
        {"姓名", "old"},
        {"入院日期", "old"},
    };
    // Checked against the admission fill's results. Names ending in 0 are header twins: for the
    // chosen items (name, department, bed) the twin keeps "old", and for the unchosen ward and
    // inpatient number both the cell and its twin are emptied.
    const char* const admissionCells[][2] = {
        {"姓名", "张三"},
        {"年龄", "45岁"},
        {"性别", "男"},
        {"诊断", "肺炎"},
        {"住址", "北京路1号"},
        {"入院日期", "2013年3月4日8时"},
        {"采集时间", "2013年3月4日8时"},
        {"YYMC", "第一医院"},
        {"CSRQ", "1968年7月25日"},
        {"XM", "张三"},
        {"XM0", "old"},
        {"KS", "内科"},  // the login's department, not the patient's
        {"KS0", "old"},
        {"BS", ""},
        {"BS0", ""},
        {"CH", "12床"},
        {"CH0", "old"},
        {"ZYH", ""},
        {"ZYH0", ""},
        // Cells outside the block keep what the fill gave them.
        {"ZD", "肺炎"},
        {"LXR", "李四"},
    };
    // QTest row names must be unique: text rows carry braces and cell rows do not, and admission
    // rows get the key as a prefix.
    for (const auto& t : texts) QTest::newRow(t[0]) << plain << QString(t[0]) << QString(t[1]);
    for (const auto& c : cells) QTest::newRow(c[0]) << plain << QString(c[0]) << QString(c[1]);
    for (const auto& c : admissionCells)
      QTest::newRow(qPrintable(admission + " " + c[0]))
          << admission << QString(c[0]) << QString(c[1]);
  }
  void everyPlaceGetsItsValue() {
    QFETCH(QString, key);
    QFETCH(QString, place);
    QFETCH(QString, expected);
    // Every row fills the same document, so every place named in the _data rows must appear in one
    // of these lists or the contains check fails.
    static const QStringList placeholders{
        "{姓名}",      "{性别}",      "{年龄}",      "{诊断}",      "{床号}",     "{住址}",
        "{科室}",      "{主诉}",      "{住院号}",    "{主管医生}",  "{病室}",     "{医疗证号}",
        "{职业}",      "{出生日期}",  "{联系电话}",  "{身份证号}",  "{联系人}",   "{患者关系}",
        "{T}",         "{P}",         "{R}",         "{Bp}",        "{天数}",     "{日期5}",
        "{日期4}",     "{日期3}",     "{日期2}",     "{日期1}",     "{日期}",     "{入院日期}",
        "{入院日期1}", "{入院日期2}", "{入院日期3}", "{入院日期4}", "{入院日期5}"};
    static const QStringList cells{
        "XM",       "XB",   "NL",   "ZD",    "CH",    "ZZ",    "KS",    "ZS",    "ZYH",
        "ZGYS",     "BS",   "YLZH", "ZY",    "CSRQ",  "LXDH",  "SFZH",  "LXR",   "HZGX",
        "T",        "P",    "R",    "Bp",    "TS",    "RQ5",   "RQ4",   "RQ3",   "RQ2",
        "RQ1",      "RQ",   "RYRQ", "RYRQ1", "RYRQ2", "RYRQ3", "RYRQ4", "RYRQ5", "CYRQ",
        "LSYZ",     "CQYZ", "YYMC", "姓名",  "年龄",  "性别",  "诊断",  "住址",  "入院日期",
        "采集时间", "XM0",  "KS0",  "BS0",   "CH0",   "ZYH0"};
    // Filled once per key and kept across rows in a static map, so the whole fill runs twice
    // instead of once for every row.
    static QMap<QString, Landed> filled;
    if (!filled.contains(key)) filled.insert(key, fillEveryPlace(key, placeholders, cells));
    const Landed& landed = filled[key];
    // Names the missing place, since a bare comparison would only report an empty value.
    QVERIFY2(landed.contains(place), qPrintable(place));
    QCOMPARE(landed.value(place), expected);
  }

  void fieldValueWithLineBreaksAndUnreadableDates() {
    TestProgram p;
    setPatient();
    // A complaint with an embedded CRLF, an unreadable admission date and an empty birth date.
    app().patientComplaint = "第一行\r\n第二行";
    app().patientAdmissionDate = "不详";
    app().patientBirthDate = "";
    wb::DocumentEditor e;
    QVERIFY(e.LoadDocumentBytes(templateBytes("{入院日期}|{出生日期}|{天数}", {"ZS", "RYRQ"})));
    FillRecordPlaceholders(&e);
    // Both dates give empty text, and so does 天数 without a readable admission date, so only the
    // separators remain.
    QCOMPARE(e.GetSheetText().section("\r\n", 0, 0), QString("||"));
    // The CRLF becomes one QChar::LineSeparator, which keeps the value in a single paragraph of
    // the cell.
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
      // Two spacings are accepted, three blanks for B5 and seven for A4, matching the long-name
      // check below.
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
    // 真 makes the fill write its own header over the template's.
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
      // A wrapped line would make naturalTextWidth measure only its first part.
      QCOMPARE(line2.layout()->lineCount(), 1);
      widths << line2.layout()->lineAt(0).naturalTextWidth();
    }
    QVERIFY(widths.first() > 0);
    // A two-character and a four-character name give the same width, so the padding after the
    // shorter name has to make up two Chinese characters, which is four blanks.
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
    // The label sits in column 0 with its own family and size; column 1 stays empty and column 2
    // starts with bold 9-point text.
    t->cellAt(0, 0).firstCursorPosition().insertText("姓名", label);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(9);
    t->cellAt(0, 2).firstCursorPosition().insertText("old", bold);
    for (int column : {1, 2}) {
      QTextTableCell cell = t->cellAt(0, column);
      QTextTableCellFormat f = cell.format().toTableCellFormat();
      // XM goes on the empty cell and NL on the cell that already holds text.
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
      // Steps past the first character, because charFormat gives the format of the character
      // before the cursor.
      at.movePosition(QTextCursor::NextCharacter);
      return at.charFormat();
    };
    QCOMPARE(formatIn(1).fontFamilies().toStringList(), QStringList{"楷体_GB2312"});
    QCOMPARE(formatIn(1).fontPointSize(), 14.0);
    QCOMPARE(formatIn(2).fontPointSize(), 9.0);
    QCOMPARE(formatIn(2).fontWeight(), int(QFont::Bold));
    // The value written over text keeps that text's format and takes no family from the label.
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
        // Reads row 0 as label/value pairs: even columns are labels and odd columns are values.
        for (int column = 1; column < table->columns(); column += 2) {
          QTextCursor labelAt = table->cellAt(0, column - 1).firstCursorPosition();
          QTextCursor valueAt = table->cellAt(0, column).firstCursorPosition();
          labelAt.movePosition(QTextCursor::NextCharacter);
          valueAt.movePosition(QTextCursor::NextCharacter);
          // In an empty cell the last position equals the first, which is one before valueAt after
          // its step.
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
    // A template that brings its own header text.
    QTextCursor(doc.header()).insertText("模板自带页眉");
    wb::DocumentEditor e;
    QVERIFY(e.LoadDocumentBytes(doc.toBytes()));
    app().addedTemplateHeader = "假";
    FillRecordPlaceholders(&e);
    QCOMPARE(e.GetPageHeaderText(), QString("模板自带页眉"));
    app().addedTemplateHeader = "真";
    // Filling the same editor again with 真 replaces the template's header with the continuation
    // header.
    FillRecordPlaceholders(&e);
    QCOMPARE(e.GetPageHeaderText().section('\r', 0, 0), QString("第一医院病历续页"));
  }

  void keysThatChangeFields() {
    TestProgram p;
    setPatient();
    app().patientSex = "女";
    wb::DocumentEditor e;
    // Cell columns for cellText follow this order: XB, YYMC, CSRQ, 采集时间, KS0.
    const QByteArray bytes = templateBytes("{性别}", {"XB", "YYMC", "CSRQ", "采集时间", "KS0"});
    app().addTemplateKey = "首页";
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    QCOMPARE(e.GetSheetText().section("\r\n", 0, 0), QString("女性"));
    // With key 首页, XB holds 2 for a female patient rather than the sex as text, and YYMC holds the
    // bare hospital name.
    QCOMPARE(cellText(e, 0), QString("2"));
    QCOMPARE(cellText(e, 1), QString("第一医院"));
    app().addTemplateKey = "手术记录";
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    QCOMPARE(cellText(e, 0), QString("女"));
    // With 手术记录, XB holds the plain sex and YYMC holds the hospital name followed by the key.
    QCOMPARE(cellText(e, 1), QString("第一医院手术记录"));
    QCOMPARE(cellText(e, 3), QString("old"));  // no admission block for this key

    // The admission block: real birth date kept, header twins emptied.
    app().addTemplateKey = "女成人住院病历";
    // Department is not chosen, so the block empties its twin KS0 (column 4).
    app().headerShowsDepartment = false;
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    QCOMPARE(cellText(e, 1), QString("第一医院"));
    QCOMPARE(cellText(e, 2), QString("1968年7月25日"));
    // 采集时间 gets the admission date cut to the hour.
    QCOMPARE(cellText(e, 3), QString("2013年3月4日23时"));
    QCOMPARE(cellText(e, 4), QString());
    // Without a birth date: estimated from the age in years; other units give the admission year.
    app().patientBirthDate = "";
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    // Age 45岁 at an admission in 2013 gives birth year 1968, with the day set to 1月1日.
    QCOMPARE(cellText(e, 2), QString("1968年1月1日"));
    app().patientAge = "3月";
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    // An age in months (3月) does not give a year count, so the admission year is used.
    QCOMPARE(cellText(e, 2), QString("2013年1月1日"));
    // "住院病历" in the middle of a key does not run the block.
    app().addTemplateKey = "成人住院病历补充";
    QVERIFY(e.LoadDocumentBytes(bytes));
    FillRecordPlaceholders(&e);
    // The key does not end in 住院病历, so 采集时间 keeps "old".
    QCOMPARE(cellText(e, 3), QString("old"));
  }
};

QTEST_MAIN(TstPlaceholders)
#include "tst_placeholders.moc"
