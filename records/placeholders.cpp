/*
 * Turns the current patient's data, the hospital name and the clock into text and writes it into a
 * record document. MakeDateForms builds the six spellings of a date. ContinuationHeader lays out
 * the two-line header for later pages. FillRecordPlaceholders reads everything from app() and
 * replaces both brace placeholders in the body and named table cells. ImportTemplateIntoRecord
 * loads a template's bytes over the shown record and runs that fill with app().importingTemplate
 * raised, which switches on the extra admission-record cells; the flag is lowered right after, so
 * it holds only for that one fill.
 */
#include "records/placeholders.h"

#include <QTreeWidget>

#include "platform/document/document_editor.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/hooks.h"
#include "startup/main_window.h"

namespace {

// Padding of n spaces. A zero or negative n, as an overlong header line produces, gives an empty
// string instead of failing.
QString blanks(int n) { return QString(qMax(0, n), QLatin1Char(' ')); }

// Reads a stored date text. One that wb::isEmptyDate rejects comes back as an invalid QDateTime,
// so callers test only isValid() and MakeDateForms yields all-empty forms for it.
QDateTime readDate(const QString& text) {
  const QDateTime d = wb::ToDateTime(text);
  return wb::isEmptyDate(d) ? QDateTime() : d;
}

// True when the key starts or ends with the admission-record mark, as wb::gbkLeft and wb::gbkRight
// compare it over 8 units.
bool keyHasAdmissionRecord(const QString& key) {
  const QString mark = QStringLiteral("住院病历");
  return wb::gbkLeft(key, 8) == mark || wb::gbkRight(key, 8) == mark;
}

}  // namespace

DateForms MakeDateForms(const QDateTime& value) {
  DateForms f;
  // An unreadable or empty date gives six empty strings, so its placeholders are replaced by
  // nothing rather than by some default date.
  if (!value.isValid() || wb::isEmptyDate(value)) return f;
  const QDate d = value.date();
  const int h = value.time().hour(), m = value.time().minute();
  f.longDate = wb::platformDayText(d);
  f.longHour = f.longDate + QString::number(h) + QStringLiteral("时");
  f.longMinute = f.longHour + QString::number(m) + QStringLiteral("分");
  f.shortDate = QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
  // The half-day form uses a 12-hour number, since 12 is subtracted only from hours of 12 and
  // over: 20:07 gives 8Pm, noon gives 0Pm and midnight gives 0Am.
  f.halfDay = f.shortDate + QStringLiteral("-") + QString::number(h < 12 ? h : h - 12) +
              (h < 12 ? QStringLiteral("Am") : QStringLiteral("Pm"));
  // The clock form has no half-day mark, so it keeps the 24-hour clock.
  f.clock =
      f.shortDate +
      QStringLiteral(" %1：%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
  return f;
}

QString ContinuationHeader() {
  const AppState& s = app();
  // What a file holds is shown as it stands, but it cannot turn the line
  // around: a ward "7\u202E" would draw the bed and number after it reversed.
  const auto shown = [](const QString& value) { return wb::shownInLine(value); };
  // A name that is turned off leaves nothing. Each other field that is turned off leaves a fixed
  // run of spaces (3, 3, 4, 5), so the remaining fields keep roughly their places.
  const QString name =
      s.headerShowsName ? QStringLiteral("姓名：") + shown(s.patientName) : QString();
  const QString dept =
      s.headerShowsDepartment ? QStringLiteral("科室：") + shown(s.currentDepartment) : blanks(3);
  const QString ward =
      s.headerShowsWard ? QStringLiteral("病室：") + shown(s.patientWard) : blanks(3);
  const QString bed = s.headerShowsBed
                          ? QStringLiteral("床号：") + shown(s.patientBed) + QStringLiteral("床")
                          : blanks(4);
  const QString number = s.headerShowsInpatientNo
                             ? QStringLiteral("住院号：") + shown(s.patientInpatientNo)
                             : blanks(5);
  QString line2;
  // On B5 paper, spaces are padded between bed and inpatient number until the measured line
  // reaches 74 wb::gbkLength units: a measure of 70 inserts 4 spaces, and one of 74 or more
  // inserts none. Other paper uses wider gaps and 85.
  if (s.paperField == QStringLiteral("B5数据")) {
    const QString gap = blanks(3);
    const QString measure = name + gap + dept + gap + ward + gap + bed + number;
    line2 =
        name + gap + dept + gap + ward + gap + bed + blanks(74 - wb::gbkLength(measure)) + number;
  } else {
    const QString measure = name + blanks(7) + dept + blanks(7) + ward + blanks(7) + bed + number;
    line2 = name + blanks(7) + dept + blanks(6) + ward + blanks(6) + bed +
            blanks(85 - wb::gbkLength(measure)) + number;
  }
  // The first line is the hospital name with the continuation title, and a lone CR separates it
  // from the second line.
  return shown(s.hospitalName) + QStringLiteral("病历续页") + QLatin1Char('\r') + line2;
}

void FillRecordPlaceholders(wb::DocumentEditor* editor) {
  // With no editor given, the record editor is filled.
  if (!editor) editor = recordEditor();
  const AppState& s = app();
  // Every value lands inside the template's own text: none may reorder it.
  auto text = [&](const char* placeholder, const QString& value) {
    editor->ReplaceDocumentText(QString::fromUtf8(placeholder), wb::shownInLine(value), true);
  };
  auto field = [&](const QString& name, const QString& value) {
    editor->ReplaceTableText(name, wb::shownInLine(value));
  };
  auto both = [&](const char* placeholder, const char* name, const QString& value) {
    text(placeholder, value);
    field(QString::fromUtf8(name), value);
  };

  // The header is set only when the template row read for the add said so; addedTemplateHeader
  // holds that row's 页眉 value.
  if (s.addedTemplateHeader == QStringLiteral("真"))
    editor->SetPageHeaderText(ContinuationHeader(), 1);

  const QDateTime admitted = readDate(s.patientAdmissionDate);
  const QDateTime born = readDate(s.patientBirthDate);
  const DateForms admission = MakeDateForms(admitted);
  // Days in hospital stay empty, not zero, when no admission date can be read, so {天数} and TS are
  // cleared.
  QString days;
  if (admitted.isValid())
    days = QString::number(static_cast<qint64>(wb::dayDifference(admitted, wb::clock::now())));

  both("{姓名}", "XM", s.patientName);
  // The body text gets the sex with 性 appended, while the XB cell gets the bare value; XB may be
  // overwritten below for the 首页 template.
  text("{性别}", s.patientSex + QStringLiteral("性"));
  field(QStringLiteral("XB"), s.patientSex);
  both("{年龄}", "NL", s.patientAge);
  both("{诊断}", "ZD", s.patientDiagnosis);
  both("{床号}", "CH", s.patientBed + QStringLiteral("床"));
  both("{住址}", "ZZ", s.patientAddress);
  both("{科室}", "KS", s.patientDepartment);
  both("{主诉}", "ZS", s.patientComplaint);
  both("{住院号}", "ZYH", s.patientInpatientNo);
  both("{主管医生}", "ZGYS", s.patientAttendingDoctor);
  both("{病室}", "BS", s.patientWard);
  both("{医疗证号}", "YLZH", s.patientMedicalCardNo);
  both("{职业}", "ZY", s.patientOccupation);
  both("{出生日期}", "CSRQ", MakeDateForms(born).longDate);
  both("{联系电话}", "LXDH", s.patientPhone);
  both("{身份证号}", "SFZH", s.patientIdCardNo);
  both("{联系人}", "LXR", s.patientContact);
  both("{患者关系}", "HZGX", s.patientContactRelation);
  both("{T}", "T", s.patientTemperature);
  both("{P}", "P", s.patientPulse);
  both("{R}", "R", s.patientRespiration);
  both("{Bp}", "Bp", s.patientBloodPressure);
  both("{天数}", "TS", days);

  // Each form of now is read afresh, as the clock moves on.
  auto now = [] { return MakeDateForms(wb::clock::now()); };
  text("{日期5}", now().longDate);
  text("{日期4}", now().longHour);
  text("{日期3}", now().longMinute);
  text("{日期2}", now().shortDate);
  text("{日期1}", now().halfDay);
  text("{日期}", now().clock);
  field(QStringLiteral("RQ5"), now().longDate);
  field(QStringLiteral("RQ4"), now().longHour);
  field(QStringLiteral("RQ3"), now().longMinute);
  field(QStringLiteral("RQ2"), now().shortDate);
  field(QStringLiteral("RQ1"), now().halfDay);
  field(QStringLiteral("RQ"), now().clock);

  // Admission forms are not paired alike in body text and cells: {入院日期} takes the minute form
  // while RYRQ takes the bare date, and the suffix numbers run in opposite directions.
  text("{入院日期}", admission.longMinute);
  text("{入院日期1}", admission.longHour);
  text("{入院日期2}", admission.longDate);
  text("{入院日期3}", admission.shortDate);
  text("{入院日期4}", admission.clock);
  text("{入院日期5}", admission.halfDay);
  field(QStringLiteral("RYRQ"), admission.longDate);
  field(QStringLiteral("RYRQ1"), admission.longHour);
  field(QStringLiteral("RYRQ2"), admission.longMinute);
  field(QStringLiteral("RYRQ3"), admission.shortDate);
  field(QStringLiteral("RYRQ4"), admission.clock);
  field(QStringLiteral("RYRQ5"), admission.halfDay);

  field(QStringLiteral("CYRQ"), now().longDate);
  field(QStringLiteral("LSYZ"), s.hospitalName + QStringLiteral("临时医嘱单"));
  field(QStringLiteral("CQYZ"), s.hospitalName + QStringLiteral("长期医嘱单"));
  // For the 首页 template the XB cell is rewritten as a code, 2 for 女 and 1 for anything else,
  // replacing the sex text set above.
  if (s.addTemplateKey == QStringLiteral("首页"))
    field(QStringLiteral("XB"),
          s.patientSex == QStringLiteral("女") ? QStringLiteral("2") : QStringLiteral("1"));
  // YYMC carries the hospital name, with the surgery title added for the 手术记录 template.
  field(QStringLiteral("YYMC"), s.addTemplateKey == QStringLiteral("手术记录")
                                    ? s.hospitalName + QStringLiteral("手术记录")
                                    : s.hospitalName);

  // Extra cells are filled for admission-record keys and during ImportTemplateIntoRecord. Here
  // YYMC is reset to the plain hospital name, even for a 手术记录 key.
  if (keyHasAdmissionRecord(s.addTemplateKey) || s.importingTemplate) {
    field(QStringLiteral("姓名"), s.patientName);
    field(QStringLiteral("年龄"), s.patientAge);
    field(QStringLiteral("性别"), s.patientSex);
    field(QStringLiteral("诊断"), s.patientDiagnosis);
    field(QStringLiteral("住址"), s.patientAddress);
    field(QStringLiteral("入院日期"), admission.longHour);
    field(QStringLiteral("采集时间"), admission.longHour);
    field(QStringLiteral("YYMC"), s.hospitalName);
    // The real birth date when there is one; otherwise estimated from an age in years.
    QString birth = MakeDateForms(born).longDate;
    // Worked estimate: an age of 45岁 with admission in 2013 gives 1968年1月1日. An age not ending in
    // 岁 counts as 0 years, giving January 1 of the admission year. Without an admission date, CSRQ
    // stays empty.
    if (birth.isEmpty() && admitted.isValid()) {
      const int years = s.patientAge.endsWith(QStringLiteral("岁")) ? wb::toInt(s.patientAge) : 0;
      birth = QString::number(admitted.date().year() - years) + QStringLiteral("年1月1日");
    }
    field(QStringLiteral("CSRQ"), birth);
    const struct {
      bool chosen;
      const char* name;
      QString value;
    } header[] = {{s.headerShowsName, "XM", s.patientName},
                  {s.headerShowsDepartment, "KS", s.currentDepartment},
                  {s.headerShowsWard, "BS", s.patientWard},
                  {s.headerShowsBed, "CH", s.patientBed + QStringLiteral("床")},
                  {s.headerShowsInpatientNo, "ZYH", s.patientInpatientNo}};
    // Each header field the user chose is written into its cell. An unchosen one has both its cell
    // and the cell named with a trailing 0 (XM and XM0, for instance) cleared.
    for (const auto& h : header) {
      const QString name = QString::fromUtf8(h.name);
      if (h.chosen) {
        field(name, h.value);
      } else {
        field(name, QString(QLatin1String("")));
        field(name + QLatin1Char('0'), QString(QLatin1String("")));
      }
    }
  }
}

// Returns false without touching the record when the main window or source is missing, when no
// writable record is shown, or when MayReplaceShownRecordDocument refuses.
bool ImportTemplateIntoRecord(wb::DocumentEditor* source) {
  MainWindow* w = mainWindow();
  if (!w || !source) return false;
  // A record counts as shown only when the record frame is visible, a record id is set, a patient
  // is selected in the tree and the editor is visible.
  const bool recordShown = !w->unit(QStringLiteral("病历外形框"))->isHidden() &&
                           ShownRecordId() > 0 && w->patientTree()->currentItem() &&
                           !recordEditor()->isHidden();
  if (!recordShown || !MayWriteCurrentPatientRecords()) {
    ShowConfirmDialog(QStringLiteral("请先打开本患者可修改的病历，再导入模板！"), 0);
    return false;
  }
  if (!MayReplaceShownRecordDocument(QStringLiteral("导入模板"))) return false;
  wb::DocumentEditor* editor = recordEditor();
  // The header is read before loading, because the template's bytes bring their own header; a
  // header of only blanks is not put back.
  const QString header = editor->GetPageHeaderText();
  editor->LoadDocumentBytes(source->GetDocumentBytes());
  // The flag is set for exactly the fill call, where it turns on the admission block in
  // FillRecordPlaceholders.
  app().importingTemplate = true;
  if (!wb::trimBlanks(header).isEmpty()) editor->SetPageHeaderText(header, 1);
  FillRecordPlaceholders(editor);
  app().importingTemplate = false;
  // The record now holds the template: unsaved until the user saves it.
  editor->SetDocumentModified(true);
  ApplyRecordRights();
  editor->RenameSheet(QStringLiteral("当前病历： ") + app().openRecord.value(2));
  callHook(hooks().closeTemplateDocumentWindow);
  // Clearing the selection in the template list leaves no template picked once its contents are in
  // the record.
  if (auto* tree = w->unitAs<QTreeWidget>(QStringLiteral("模板列表框")))
    tree->setCurrentItem(nullptr);
  return true;
}
