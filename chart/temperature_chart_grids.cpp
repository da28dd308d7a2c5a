// The three data grids of TemperatureChartWindow: temperatures, other data and
// events. Each enters rows of one date and time slot for the current patient
// and stores them in that slot's row of 体温单, or lists the stored rows and
// corrects one of them. A row that cannot be saved stays in its grid with what
// was typed, and the message says what failed. A new entry keeps what another
// nurse stored in its slot unless the nurse agrees to replace it, and a
// correction writes only what this user changed.

#include <QPushButton>

#include <cmath>

#include "chart/chart_events.h"
#include "chart/chart_geometry.h"
#include "chart/chart_page.h"
#include "chart/chart_rows.h"
#include "chart/temperature_chart_window.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid_unit.h"
#include "records/replace_question_dialog.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"
#include "startup/patient_registry.h"
#include "startup/patient_selection.h"
#include "startup/patient_whereabouts.h"

namespace chart {

// A listed row of a grid: the stored row it shows and what the list showed
// of it, so that a correction writes only what this user changed and finds
// what others stored since.
struct ListedRow {
  qint64 id = 0;
  QString pair;        // the events grid: the pair of columns the event was listed from
  QVariantMap stored;  // the stored values of the columns the row shows, as read
  QStringList cells;   // the row's cells as listed (or as last written)
};

}  // namespace chart

Q_DECLARE_METATYPE(chart::ListedRow)

namespace chart {

namespace {

const QStringList kSlots = {"上4", "上8", "上12", "下4", "下8", "下12"};
const QStringList kTemperatureKinds = {"腋温", "口温", "肛温"};
const QStringList kDataItems = {"血压",       "总入量", "大便次数", "小便量",
                                "其他排除量", "体重",   "药物过敏", "其他"};
const QStringList& kAddEvents = listedEvents();
const QString kSelectRow = QStringLiteral("操作错误！请选择需要修改的表格行。");
const QString kRowGone = QStringLiteral("该行记录已不存在或已不属于该患者，没有做任何更改。");
const QString kRecorder = QStringLiteral("记录者");

// The stored columns a listed row of the temperature grid shows, from column 1.
const QStringList kTemperatureListed = {"日期", "时刻", "体温类型", "体温1", "体温2",
                                        "脉搏", "心率", "呼吸",     "记录者"};
// The stored columns of the other-data list's value cells, from column 3.
const QStringList kDataListed = {"血压",   "总入量", "大便次数", "小便次数",
                                 "总出量", "体重",   "药物过敏"};
// The 其他 cell of that list shows 扩展名称1 and 扩展1 joined by two blanks.
const QString kExtraJoin = QStringLiteral("  ");

QString patientKey() { return app().patientName + app().patientInpatientNo; }

// Entering and changing chart data needs the chart right; without it the
// buttons are hidden, and the routines refuse as well.
bool mayEditChart() { return app().rightDrawTemperatureChart; }

// Rows are stored for the current patient; with none chosen (the list's menu
// opens the chart also then) a save stores nothing rather than rows of nobody.
bool hasPatient() { return !patientKey().isEmpty(); }

ChartRows patientRows(wb::Database& db) {
  // The patient row the current-patient fields were loaded from, named by its
  // 编号 and its key: nothing is written once it is gone.
  ChartPatient p;
  p.key = patientKey();
  p.inpatientNo = app().patientInpatientNo;
  p.table = PatientStatus::patientTable(app().patientStatus);
  p.id = LoadedPatientId();
  p.known = CurrentKnownPatient();
  return ChartRows(db, p);
}

// After a write, what the notice says of the patient. When the write found
// them where another computer left them (moved, renamed, transferred), the
// window goes on with them as stored now and the main window's list shows
// them there, as after a record save; each such write says so.
struct Followed {
  QString moved;  // what became of them, with its comma; empty when nothing did
  QString who;    // the patient the values are stored for now, with bed and number
  PatientListed listed = PatientListed::Shown;
  // The notice's end: what the list did, after a write that followed them.
  QString end() const { return moved.isEmpty() ? QString() : PatientListedEnd(listed); }
};

Followed followPatient(wb::Database& db, const ChartRows& rows) {
  Followed f;
  const KnownPatient known = CurrentKnownPatient();
  const bool moved = PatientMoved(known, rows.patientNow());
  if (moved) {
    f.moved = PatientMovedText(known, rows.patientNow()) + QStringLiteral("，");
    FollowLoadedPatient(db);
  }
  // Named before the list may let go of them.
  f.who = CurrentPatientIdentityText();
  if (moved) f.listed = ListLoadedPatientWhereTheyLie();
  return f;
}

// A patient gone meanwhile: nothing was written, and the values stay in the
// grid to be copied.
QString patientGoneLines() {
  return QStringLiteral("\r\n") + PatientGoneText() + QStringLiteral("\r\n") +
         CopyTypedTextHint(QStringLiteral("表格中"));
}

QString todayText() {
  const QDate d = wb::clock::now().date();
  return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

QString listedDate(const QString& stored) {
  const QDateTime d = wb::ToDateTime(stored);
  return wb::isEmptyDate(d) ? QString() : wb::platformDateText(midnight(d));
}

bool listedRow(wb::GridUnit* g, int r, ListedRow* row) {
  const QVariant v = g->rowData(r);
  if (!v.canConvert<ListedRow>()) return false;
  if (row) *row = v.value<ListedRow>();
  return true;
}

QStringList rowCells(wb::GridUnit* g, int r) {
  QStringList cells;
  for (int c = 0; c < g->columnCount(); ++c) cells << g->GetGridCell(r, c);
  return cells;
}

// Lists row r as showing stored row `id`; the cells are filled already.
void keepListed(wb::GridUnit* g, int r, const wb::Query& q, const QStringList& columns,
                const QString& pair = {}) {
  ListedRow row;
  row.id = q.integer(QStringLiteral("编号"));
  row.pair = pair;
  for (const QString& c : columns) row.stored.insert(c, q.value(c));
  row.cells = rowCells(g, r);
  g->setRowData(r, QVariant::fromValue(row));
}

// Whether cell (r, c) differs from what the list showed, as it would be stored.
bool cellChanged(wb::GridUnit* g, int r, int c, const ListedRow& row) {
  return storedCellText(g->GetGridCell(r, c)) != storedCellText(row.cells.value(c));
}

// Why row r's date or time slot cannot be stored (empty when both can).
QString slotProblem(wb::GridUnit* g, int r) {
  if (!cellDate(g->GetGridCell(r, 1)).isValid())
    return QStringLiteral("第 %1 行的日期“%2”无法识别").arg(r).arg(g->GetGridCell(r, 1));
  if (slotNumber(g->GetGridCell(r, 2)) == 0)
    return QStringLiteral("第 %1 行的时刻“%2”不是上4、上8、上12、下4、下8、下12之一")
        .arg(r)
        .arg(g->GetGridCell(r, 2));
  return QString();
}

// Why grid row r, on `date`, is not on the chart.
QString outsideStayText(int r, const QDate& date, const StayCheck& stay) {
  const QString row = QStringLiteral("第 %1 行的日期%2").arg(r).arg(wb::platformDayText(date));
  switch (stay.state) {
    case StayCheck::BeforeAdmission:
      return row + QStringLiteral("早于入院日期%1，体温单上没有这一天")
                       .arg(wb::platformDayText(stay.limit));
    case StayCheck::AfterDischarge:
      return row + QStringLiteral("晚于出院日期%1，体温单上没有这一天")
                       .arg(wb::platformDayText(stay.limit));
    case StayCheck::AfterToday:
      return row + QStringLiteral("晚于今天（%1）").arg(wb::platformDayText(stay.limit));
    default:
      return row;
  }
}

// Why grid row r, which holds no value, wrote nothing (into its stored slot).
QString nothingEnteredText(int r, bool stored) {
  const QString text = QStringLiteral("第 %1 行没有输入任何数值").arg(r);
  return stored ? text + QStringLiteral("，该时刻已存的记录没有改动") : text;
}

// The value a write puts into `column`, as stored.
QString writtenValue(const SlotWrite& w, const QString& column) {
  for (const auto& [c, value] : w.values)
    if (c == column) return wb::trimBlanks(value.toString());
  return QString();
}

// Why grid row r's value cannot take its place on the chart: another slot of
// the day holds the value written there, which the message names.
QString placeTakenText(int r, const QString& value, const PlaceHolder& holder) {
  return QStringLiteral(
             "第 %1 行的%2“%3”在体温单上与%4 %5 已存的“%6”（记录者：%7）写在同一格，"
             "一格只写一个数值：请修改已存的那一行（编号为 %8）")
      .arg(r)
      .arg(readingName(holder.column), value, wb::platformDayText(holder.date), holder.slot,
           holder.value, holder.recorder.isEmpty() ? QStringLiteral("不详") : holder.recorder)
      .arg(holder.row);
}

// Why row r's value of a lower-row column cannot be written in its place on
// the chart, on its day and slot (empty when it can): what a nurse enters is
// refused here rather than drawn too small to read or over its neighbours.
QString chartPlaceProblem(int r, const QString& column, const QDate& date, const QString& slot,
                          const QString& value) {
  if (value.isEmpty() || !date.isValid() || !isLowerRowColumn(column)) return QString();
  const int day = stayDay(wb::ToDateTime(app().patientAdmissionDate), QDateTime(date, QTime(0, 0)));
  if (day < 1) return QString();  // on no page: the stay check says why
  const RowPlace place = lowerRowPlace(column, dayPlace(day), qMax(0, slotNumber(slot) - 1));
  if (fitRowValue(value, place, kSmallestReadable).whole) return QString();
  const qsizetype fits = readableLength(value, place);
  return QStringLiteral(
             "第 %1 行的%2“%3”在体温单上那一格写不下：最多写得下 %4 个字（“%5”），"
             "请写短一些")
      .arg(r)
      .arg(readingName(column), value)
      .arg(fits)
      .arg(value.left(fits));
}

// The values of a temperature-grid row (columns 3 to 8) as they are stored:
// the plotted ones must be numbers (full-width digits taken as ASCII); the
// respiration stays free text (a ventilated patient's is written as a sign).
QString temperatureValues(wb::GridUnit* g, int r, ColumnValues* values) {
  const QString problem = slotProblem(g, r);
  if (!problem.isEmpty()) return problem;
  *values = {{QStringLiteral("体温类型"), storedCellText(g->GetGridCell(r, 3))}};
  const char* columns[] = {"体温1", "体温2", "脉搏", "心率"};
  for (int i = 0; i < 4; ++i) {
    const QString typed = g->GetGridCell(r, 4 + i);
    // Stored in the form the check read: a 。 is a point here wherever it stands.
    const QString value = wb::trimBlanks(wb::asciiNumberForms(typed));
    double number = 0;
    if (!value.isEmpty() && !wb::readPlainNumber(value, &number))
      return QStringLiteral("第 %1 行“%2”中的“%3”不是数字")
          .arg(r)
          .arg(g->GetGridCell(0, 4 + i), typed);
    // The chart draws a reading only where its scale can show it.
    const ReadingRange range = readingRange(QString::fromUtf8(columns[i]));
    if (!value.isEmpty() && !range.holds(number))
      return QStringLiteral("第 %1 行“%2”中的“%3”超出体温单的刻度：应在 %4～%5 %6 之间")
          .arg(r)
          .arg(g->GetGridCell(0, 4 + i), typed)
          .arg(range.low)
          .arg(range.high)
          .arg(range.unit);
    *values << qMakePair(QString::fromUtf8(columns[i]), QVariant(value));
  }
  *values << qMakePair(QStringLiteral("呼吸"), QVariant(storedCellText(g->GetGridCell(r, 8))));
  return QString();
}

// Why row r's respiration cannot be written in its place (empty when it can).
QString respirationPlaceProblem(wb::GridUnit* g, int r, const ColumnValues& values) {
  return chartPlaceProblem(r, QStringLiteral("呼吸"), cellDate(g->GetGridCell(r, 1)),
                           g->GetGridCell(r, 2), values.last().second.toString());
}

// The sort keys of a day and slot.
ColumnValues sortKeys(const QDate& d, const QString& slot) {
  return {{QStringLiteral("排序1"), d.year()},
          {QStringLiteral("排序2"), d.month()},
          {QStringLiteral("排序3"), d.day()},
          {QStringLiteral("排序4"), slotNumber(slot)}};
}

// The message of a save whose rows name different slots or dates (empty when
// they agree). Dates are compared as dates: 2013-3-5 and 2013-03-05 agree.
QString consistencyMessage(wb::GridUnit* g) {
  QString message;
  for (int i = 1; i < g->rowCount() - 1; ++i) {
    if (g->GetGridCell(i, 2) != g->GetGridCell(i + 1, 2)) message = QStringLiteral("时刻必须一致");
    const QDate a = cellDate(g->GetGridCell(i, 1)), b = cellDate(g->GetGridCell(i + 1, 1));
    if (a != b || (!a.isValid() && g->GetGridCell(i, 1) != g->GetGridCell(i + 1, 1)))
      message = QStringLiteral("日期必须一致");
  }
  return message;
}

QString stayDaysWithoutAddedDay(const QDate& rowDate) {
  const double days = wb::dayDifference(wb::ToDateTime(app().patientAdmissionDate),
                                        QDateTime(rowDate, QTime(0, 0)));
  return QString::number(static_cast<qint64>(std::floor(days)));
}

// What a message about listed row r begins with: the patient and the row's 编号.
QString listedRowPrefix(const ListedRow& row, const QString& who = CurrentPatientIdentityText()) {
  return QStringLiteral("患者 ") + who + QStringLiteral(" 编号为 ") + QString::number(row.id);
}

// The chart keeps no log: who stored a row is what the row says (its 记录者).
QString rowRecorders(wb::Database& db, qint64 id) {
  return db.scalar(QStringLiteral("select 记录者 from 体温单 where 编号=?"), {id}).toString();
}

StoredBy chartStoredBy(const QString& recorders) {
  return {recorders,
          {},
          recorders.isEmpty()
              ? QStringLiteral("体温单不记入操作日志，这一行也没有记录者，不知是谁、何时保存的。")
              : QStringLiteral("这一行的记录者为【") + recorders +
                    QStringLiteral("】；体温单不记入操作日志，不知是何时保存的。")};
}

// Asks whether a new entry may replace the stored values it meets; each is
// named with who recorded it.
bool mayReplace(const QList<Replacement>& replacements) {
  QVector<ReplacedValue> values;
  for (const Replacement& r : replacements)
    values.append({QStringLiteral("%1 %2 的%3")
                       .arg(wb::platformDayText(r.date), r.slot, readingName(r.column)),
                   r.stored, r.entered,
                   r.recorder.isNull() ? QString(QLatin1String("")) : r.recorder});
  return AskReplaceStoredValues(QStringLiteral("患者") + CurrentPatientIdentityText() +
                                    QStringLiteral("的体温单该时刻已存有数值，这次没有保存。"),
                                StoredBy::unknown(QStringLiteral(
                                    "体温单不记入操作日志，不知是何时保存的；各项的记录者见下。")),
                                values);
}

// Saves, asking before stored values are replaced, and again when they
// changed while the question was open. Replaces when the nurse chose not to.
SaveOutcome saveAsking(ChartRows& rows, const QList<SlotWrite>& writes) {
  QList<Replacement> agreed;
  for (;;) {
    const SaveOutcome out = rows.saveSlots(writes, agreed);
    if (out.state != SaveOutcome::Replaces || !mayReplace(out.replacements)) return out;
    agreed = out.replacements;
  }
}

// What another user stored over the values a correction changes, and what the correction writes.
QVector<ReplacedValue> changedValues(const ModifyOutcome& out, const RowChange& change) {
  QVector<ReplacedValue> values;
  for (const QString& c : out.changed) {
    QString mine(QLatin1String(""));
    for (const auto& [column, value] : change.mine)
      if (column == c) mine = value.toString();
    const QString stored = out.stored.value(c).toString();
    values.append(
        {readingName(c), stored.isNull() ? QString(QLatin1String("")) : stored, mine, {}});
  }
  return values;
}

// The pair of 体温单 columns an event type selects.
QPair<QString, QString> eventPair(const QString& type) {
  if (type == QStringLiteral("1")) return {QStringLiteral("事项1"), QStringLiteral("事项时间1")};
  if (type == QStringLiteral("2")) return {QStringLiteral("事项2"), QStringLiteral("事项时间2")};
  if (type == QStringLiteral("3")) return {QStringLiteral("扩展名称1"), QStringLiteral("扩展1")};
  return {};
}

// Why `type` cannot hold `event` (empty when it can). An event is drawn
// where its item belongs (a 手术 above 42 ℃ and counted as the operation, a
// 外出 below 35 ℃), so its type follows its item. Type 3 selects the extra
// item's name and value (扩展名称1, 扩展1), which no item of the list sets:
// it holds a name that is no event, never an event of the list.
QString eventTypeProblem(const QString& event, const QString& type) {
  if (type == eventType(event)) return QString();
  if (type == QStringLiteral("3") && !kAddEvents.contains(event)) return QString();
  return QStringLiteral("“%1”的事项类型是%2，不能是“%3”").arg(event, eventType(event), type);
}

}  // namespace

QString dataItemColumn(const QString& item) {
  // Only the items the list offers name a column; any other text is a row
  // that cannot be saved (it would otherwise write a column the nurse never
  // chose, such as a temperature).
  static const QHash<QString, QString> named = {{"血压", "血压"},         {"总入量", "总入量"},
                                                {"大便次数", "大便次数"}, {"小便量", "小便次数"},
                                                {"其他排除量", "总出量"}, {"体重", "体重"},
                                                {"药物过敏", "药物过敏"}, {"其他", "扩展1"}};
  return named.value(item);
}

QString chineseClockText(int hour, int minute) {
  auto numerals = [](int n) {
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    if (n < 10) return QString(digits[n]);
    QString text = n / 10 == 1 ? QString() : QString(digits[n / 10]);
    text += QStringLiteral("十");
    if (n % 10) text += digits[n % 10];
    return text;
  };
  return numerals(hour) + QStringLiteral("时") + numerals(minute) + QStringLiteral("分");
}

bool TemperatureChartWindow::openDatabase() { return database_.open(app().mainDatabasePath()); }

int TemperatureChartWindow::rowToModify(wb::GridUnit* g) {
  if (!mayEditChart()) return -1;
  g->CommitOpenEditor();
  if (g->rowCount() < 2) return -1;
  // Only a listed row carries the 编号 of its stored row.
  const int r = g->currentRow();
  if (r <= 0 || !listedRow(g, r, nullptr)) {
    ShowConfirmDialog(kSelectRow, 0);
    return -1;
  }
  if (!OpenMainDatabaseOrSay(database_)) return -1;
  return r;
}

bool TemperatureChartWindow::modifyListedRow(wb::GridUnit* g, int r, RowChange change,
                                             const QString& what, int recorderColumn) {
  ListedRow row;
  listedRow(g, r, &row);
  const QString prefix = listedRowPrefix(row) + QStringLiteral(" ") + what;
  const QString failed = prefix + QStringLiteral("修改失败");
  change.recorder = app().currentUserName;
  ChartRows rows = patientRows(database_);
  for (;;) {
    const ModifyOutcome out = rows.modifyRow(row.id, change);
    switch (out.state) {
      case ModifyOutcome::Saved: {
        // The row now shows what is stored: a further correction compares
        // with it, not with the list as first read.
        for (const auto& [column, value] : change.mine)
          if (row.stored.contains(column)) row.stored.insert(column, value);
        row.stored.insert(kRecorder, out.recorders);
        if (recorderColumn >= 0) g->SetGridCell(r, recorderColumn, out.recorders);
        row.cells = rowCells(g, r);
        g->setRowData(r, QVariant::fromValue(row));
        const Followed f = followPatient(database_, rows);
        ShowConfirmDialog(f.moved + listedRowPrefix(row, f.who) + QStringLiteral(" ") + what +
                              QStringLiteral("修改成功") + f.end(),
                          0);
        return true;
      }
      case ModifyOutcome::Changed:
        if (!AskReplaceStoredValues(ChangedByOthersLine(prefix),
                                    chartStoredBy(rowRecorders(database_, row.id)),
                                    changedValues(out, change)))
          return false;
        // Replaces what the question showed; asked again if that changes too.
        for (const QString& c : out.changed) change.shown.insert(c, out.stored.value(c));
        continue;
      case ModifyOutcome::NotWritten:
        ShowConfirmDialog(failed + QStringLiteral("\r\n") + DatabaseNotWrittenText(), 0);
        return false;
      case ModifyOutcome::RowGone:
        ShowConfirmDialog(failed + QStringLiteral("\r\n") + kRowGone, 0);
        return false;
      case ModifyOutcome::PatientGone:
        ShowConfirmDialog(failed + patientGoneLines(), 0);
        return false;
      case ModifyOutcome::OutsideStay:
        ShowConfirmDialog(failed + QStringLiteral("：") + outsideStayText(r, change.date, out.stay),
                          0);
        return false;
      case ModifyOutcome::FieldTaken:
        ShowConfirmDialog(
            failed + QStringLiteral("：该时刻的这一栏已有“%1”，一栏只能写一项").arg(out.taken), 0);
        return false;
      case ModifyOutcome::PlaceTaken:
        ShowConfirmDialog(failed + QStringLiteral("：") + placeTakenText(r, out.placed, out.holder),
                          0);
        return false;
      case ModifyOutcome::SlotTaken:
        ShowConfirmDialog(failed + QStringLiteral("：%1 %2 已有该患者的一行记录（编号为 %3），"
                                                  "请修改那一行")
                                       .arg(wb::platformDayText(change.date), change.slot)
                                       .arg(out.otherRow),
                          0);
        return false;
    }
  }
}

void TemperatureChartWindow::saveEntryRows(
    wb::GridUnit* g, const std::function<QString(int, SlotWrite*)>& rowWrite) {
  const int last = g->rowCount() - 1;
  if (!OpenMainDatabaseOrSay(database_)) return;
  const QString message = consistencyMessage(g);
  if (!message.isEmpty()) {
    ShowConfirmDialog(
        QStringLiteral("所添加项目的") + message + QStringLiteral("，若一定要改请单个添加"), 0);
    return;
  }
  if (!hasPatient()) {
    ShowConfirmDialog(QStringLiteral("患者 数据保存失败：没有选中患者"), 0);
    return;
  }
  ChartRows rows = patientRows(database_);
  const QDate date = cellDate(g->GetGridCell(last, 1));
  const QString stayDays = date.isValid() ? stayDaysWithoutAddedDay(date) : QString();
  const QString operationDays = date.isValid() ? rows.carriedOperationDays(date) : QString();
  QList<SlotWrite> writes;
  QStringList problems;
  for (int i = 1; i <= last; ++i) {
    SlotWrite w;
    QString problem = slotProblem(g, i);
    if (problem.isEmpty()) problem = rowWrite(i, &w);
    if (!problem.isEmpty()) {
      problems << problem;
      continue;
    }
    w.gridRow = i;
    w.date = cellDate(g->GetGridCell(i, 1));
    w.slot = g->GetGridCell(i, 2);
    w.recorder = app().currentUserName;
    w.insertValues = {{QStringLiteral("日期"), dayStart(w.date)},
                      {QStringLiteral("时刻"), w.slot},
                      {QStringLiteral("住院日数"), stayDays},
                      {QStringLiteral("手术日数"), operationDays}};
    writes << w;
  }
  // Two rows for one field of one slot: the second would replace the first.
  const auto [a, b] = conflictingWrites(writes);
  if (a >= 0) {
    ShowConfirmDialog(
        QStringLiteral("所添加项目中第 %1 行“%2”和第 %3 行“%4”要写入同一时刻的同一栏，"
                       "请只保留其中一行后再保存")
            .arg(writes[a].gridRow)
            .arg(writes[a].label)
            .arg(writes[b].gridRow)
            .arg(writes[b].label),
        0);
    return;
  }
  SaveOutcome out;
  if (!writes.isEmpty()) {
    out = saveAsking(rows, writes);
    // The nurse kept the stored values: nothing written, the rows stay.
    if (out.state == SaveOutcome::Replaces) return;
  }
  const bool written = out.state == SaveOutcome::Saved;
  // Rows that held no value wrote nothing and stay.
  QList<SlotWrite> done;
  for (int i = 0; i < writes.size(); ++i)
    if (out.nothingEntered.contains(i))
      problems << nothingEnteredText(writes[i].gridRow, out.nothingIntoStored.contains(i));
    else done << writes[i];
  const Followed followed = written ? followPatient(database_, rows) : Followed();
  QString saved;
  for (const SlotWrite& w : done) saved += QStringLiteral(" ") + w.label;
  // A message of what was not saved names the patient, as the chart's others do.
  const QString patient = QStringLiteral("患者") + CurrentPatientIdentityText();
  QString text;
  if (out.state == SaveOutcome::NothingEntered) {
    text = patient + QStringLiteral(" 数据没有保存：") + problems.join(QStringLiteral("；"));
  } else if (written) {
    text = followed.moved + QStringLiteral("患者") + saved + QStringLiteral(" 数据保存成功") +
           followed.end();
    if (!problems.isEmpty())
      text += QStringLiteral("\r\n未保存：") + problems.join(QStringLiteral("；"));
  } else if (!writes.isEmpty()) {
    text = patient + saved + QStringLiteral(" 数据保存失败");
    if (out.state == SaveOutcome::OutsideStay) {
      text += QStringLiteral("：") +
              outsideStayText(writes[out.write].gridRow, writes[out.write].date, out.stay);
    } else if (out.state == SaveOutcome::PlaceTaken) {
      const SlotWrite& w = writes[out.write];
      text += QStringLiteral("：") +
              placeTakenText(w.gridRow, writtenValue(w, out.holder.column), out.holder);
    } else {
      text += out.state == SaveOutcome::PatientGone
                  ? patientGoneLines()
                  : QStringLiteral("\r\n") + DatabaseNotWrittenText();
    }
    if (!problems.isEmpty()) text += QStringLiteral("\r\n") + problems.join(QStringLiteral("；"));
  } else {
    text = patient + QStringLiteral(" 数据保存失败：") + problems.join(QStringLiteral("；"));
  }
  ShowConfirmDialog(text, 0);
  if (!written) return;
  // The saved rows leave the grid; the others stay as typed, numbered afresh.
  for (int i = static_cast<int>(done.size()) - 1; i >= 0; --i) g->DeleteGridRow(done[i].gridRow);
  for (int r = 1; r < g->rowCount(); ++r) g->SetGridCell(r, 0, QString::number(r));
}

// ---- temperature grid ------------------------------------------------------

void TemperatureChartWindow::OnAddTemperatureButtonClicked() {
  if (!mayEditChart()) return;
  wb::GridUnit* g = grid("体温表格");
  g->setRowCount(1);
  button("保存体温按钮")->setEnabled(true);
  button("取消体温按钮")->setEnabled(true);
  button("修改体温按钮")->setEnabled(false);
  g->InsertGridRow();
  const int r = g->rowCount() - 1;
  const int hour = wb::clock::now().time().hour();
  entryHour_ = QString::number(hour);
  g->SetGridCell(r, 0, QString::number(r));
  g->SetGridCell(r, 9, app().currentUserName);
  g->SetGridCell(r, 1, todayText());
  g->SetGridCell(r, 3, QStringLiteral("腋温"));
  g->SetGridCell(r, 2, slotForHour(hour));
  g->SetGridColumnInputKind(1, wb::GridUnit::DateInput);
  g->SetGridColumnInputKind(2, wb::GridUnit::ListInput, kSlots);
  g->SetGridColumnInputKind(3, wb::GridUnit::ListInput, kTemperatureKinds);
  g->SetGridRangeReadOnly(0, 9, r, 9);
  g->SetGridRangeReadOnly(r, 0, r, 0);
}

void TemperatureChartWindow::OnBrowseTemperatureButtonClicked() {
  if (!openDatabase()) return;
  wb::GridUnit* g = grid("体温表格");
  button("保存体温按钮")->setEnabled(false);
  button("取消体温按钮")->setEnabled(false);
  button("修改体温按钮")->setEnabled(true);
  wb::Query q = database_.query(
      QStringLiteral("select * from 体温单 where 检索=? order by 日期 ASC,排序4 ASC,编号 ASC"),
      {patientKey()});
  g->setRowCount(1);
  int n = 1;
  while (q.next()) {
    if (q.text(QStringLiteral("体温1")).isEmpty()) continue;
    g->InsertGridRow();
    g->SetGridCell(n, 0, q.text(QStringLiteral("编号")));
    g->SetGridCell(n, 1, listedDate(q.text(QStringLiteral("日期"))));
    for (int c = 2; c <= 9; ++c) g->SetGridCell(n, c, q.text(kTemperatureListed[c - 1]));
    // The row's 编号 is its own data; the cell only shows it.
    keepListed(g, n, q, kTemperatureListed);
    g->SetGridRangeReadOnly(n, 0, n, 0);
    g->SetGridRangeReadOnly(n, 9, n, 9);
    ++n;
  }
}

void TemperatureChartWindow::OnModifyTemperatureButtonClicked() {
  wb::GridUnit* g = grid("体温表格");
  const int r = rowToModify(g);
  if (r < 0 || g->columnCount() < 10) return;
  ListedRow row;
  listedRow(g, r, &row);
  ColumnValues values;
  QString problem = temperatureValues(g, r, &values);
  // A stored respiration left as it is stays as it is drawn.
  if (problem.isEmpty() && cellChanged(g, r, 8, row))
    problem = respirationPlaceProblem(g, r, values);
  if (!problem.isEmpty()) {
    ShowConfirmDialog(listedRowPrefix(row) + QStringLiteral(" 体温数据修改失败：") + problem, 0);
    return;
  }
  RowChange change;
  change.date = cellDate(g->GetGridCell(r, 1));
  change.slot = g->GetGridCell(r, 2);
  change.checkStay = true;
  // Only the cells this user changed are written, each checked against what
  // the list showed of it.
  auto take = [&](const QString& column, const QVariant& value) {
    change.shown.insert(column, row.stored.value(column));
    change.mine << qMakePair(column, value);
  };
  // The row's key and sort keys follow its day and slot, which are checked
  // as the list showed them whether or not they change.
  for (const char* column : {"日期", "时刻"}) {
    const QString c = QString::fromUtf8(column);
    change.shown.insert(c, row.stored.value(c));
  }
  if (change.date != cellDate(row.cells.value(1))) {
    take(QStringLiteral("日期"), dayStart(change.date));
    change.movesSlot = true;
  }
  if (change.slot != row.cells.value(2)) {
    take(QStringLiteral("时刻"), change.slot);
    change.movesSlot = true;
  }
  change.mine << qMakePair(QStringLiteral("时刻检索"),
                           QVariant(slotKey(change.date, change.slot, app().patientInpatientNo)))
              << sortKeys(change.date, change.slot);
  for (int c = 3; c <= 8; ++c)
    if (cellChanged(g, r, c, row)) take(kTemperatureListed[c - 1], values[c - 3].second);
  modifyListedRow(g, r, change, QStringLiteral("体温数据"), 9);
}

void TemperatureChartWindow::OnSaveTemperatureButtonClicked() {
  if (!mayEditChart()) return;
  wb::GridUnit* g = grid("体温表格");
  g->CommitOpenEditor();
  if (g->rowCount() != 2 || g->columnCount() < 10) return;
  if (!OpenMainDatabaseOrSay(database_)) return;
  const int r = 1;
  const AppState& s = app();
  const QString failed =
      QStringLiteral("患者") + CurrentPatientIdentityText() + QStringLiteral("体温数据保存失败");
  ColumnValues values;
  QString problem =
      hasPatient() ? temperatureValues(g, r, &values) : QStringLiteral("没有选中患者");
  if (problem.isEmpty()) problem = respirationPlaceProblem(g, r, values);
  if (!problem.isEmpty()) {
    ShowConfirmDialog(failed + QStringLiteral("：") + problem, 0);
    return;
  }
  ChartRows rows = patientRows(database_);
  SlotWrite w;
  w.gridRow = r;
  w.date = cellDate(g->GetGridCell(r, 1));
  w.slot = g->GetGridCell(r, 2);
  w.values = values << sortKeys(w.date, w.slot);
  w.recorder = s.currentUserName;
  w.insertValues = {
      {QStringLiteral("日期"), dayStart(w.date)},
      {QStringLiteral("时刻"), w.slot},
      {QStringLiteral("住院日数"), QString::number(stayDay(wb::ToDateTime(s.patientAdmissionDate),
                                                           QDateTime(w.date, QTime(0, 0))))},
      {QStringLiteral("手术日数"), rows.carriedOperationDays(w.date)}};
  // The typed row stays for another try unless it was saved.
  const SaveOutcome out = saveAsking(rows, {w});
  switch (out.state) {
    case SaveOutcome::Saved: {
      const Followed f = followPatient(database_, rows);
      ShowConfirmDialog(
          f.moved + QStringLiteral("患者") + f.who + QStringLiteral("体温数据保存成功") + f.end(),
          0);
      g->setRowCount(1);
      return;
    }
    case SaveOutcome::Replaces:
      return;
    case SaveOutcome::NothingEntered:
      ShowConfirmDialog(QStringLiteral("患者") + CurrentPatientIdentityText() +
                            QStringLiteral("体温数据没有保存：") +
                            nothingEnteredText(r, !out.nothingIntoStored.isEmpty()),
                        0);
      return;
    case SaveOutcome::PlaceTaken:
      ShowConfirmDialog(failed + QStringLiteral("：") +
                            placeTakenText(r, writtenValue(w, out.holder.column), out.holder),
                        0);
      return;
    case SaveOutcome::OutsideStay:
      ShowConfirmDialog(failed + QStringLiteral("：") + outsideStayText(r, w.date, out.stay), 0);
      return;
    case SaveOutcome::PatientGone:
      ShowConfirmDialog(failed + patientGoneLines(), 0);
      return;
    case SaveOutcome::NotWritten:
      ShowConfirmDialog(failed + QStringLiteral("\r\n") + DatabaseNotWrittenText(), 0);
      return;
  }
}

void TemperatureChartWindow::OnCancelTemperatureButtonClicked() {
  grid("体温表格")->setRowCount(1);
}

void TemperatureChartWindow::OnTemperatureGridCurrentCellChanged(int, int column) {
  // The pulse is copied to the heart rate only while a new row is entered;
  // a listed row's heart rate is the nurse's to change.
  if (column != 6 || !button("保存体温按钮")->isEnabled()) return;
  wb::GridUnit* g = grid("体温表格");
  const int last = g->rowCount() - 1;
  if (last < 1 || listedRow(g, last, nullptr)) return;
  g->SetGridCell(last, 7, g->GetGridCell(last, 6));
}

// ---- other-data grid -------------------------------------------------------

void TemperatureChartWindow::OnAddDataButtonClicked() {
  if (!mayEditChart()) return;
  wb::GridUnit* g = grid("数据表格");
  if (!button("保存数据按钮")->isEnabled()) {
    button("保存数据按钮")->setEnabled(true);
    button("取消数据按钮")->setEnabled(true);
    button("修改数据按钮")->setEnabled(false);
    g->setFixedColumnCount(1);
    g->setRowCount(1);
    setHeader(g, {"编号", "日期", "时刻", "项目名称", "项目数值", "记录者"},
              {60, 100, 40, 100, 100, 60});
    g->SetGridRangeReadOnly(0, 5, 0, 5);
  }
  g->InsertGridRow();
  const int r = g->rowCount() - 1;
  const int hour = wb::clock::now().time().hour();
  entryHour_ = QString::number(hour);
  g->SetGridCell(r, 0, QString::number(r));
  g->SetGridCell(r, 5, app().currentUserName);
  g->SetGridCell(r, 1, todayText());
  g->SetGridCell(r, 2, slotForHour(hour));
  g->SetGridColumnInputKind(1, wb::GridUnit::DateInput);
  g->SetGridColumnInputKind(2, wb::GridUnit::ListInput, kSlots);
  g->SetGridColumnInputKind(3, wb::GridUnit::ListInput, kDataItems);
  // The row's number and its recorder (the logged-in user) are not typed.
  g->SetGridRangeReadOnly(r, 0, r, 0);
  g->SetGridRangeReadOnly(r, 5, r, 5);
}

void TemperatureChartWindow::OnBrowseDataButtonClicked() {
  if (!openDatabase()) return;
  wb::GridUnit* g = grid("数据表格");
  button("保存数据按钮")->setEnabled(false);
  button("取消数据按钮")->setEnabled(false);
  button("修改数据按钮")->setEnabled(true);
  g->setFixedColumnCount(3);
  g->setRowCount(1);
  const int keep0 = g->columnWidth(0), keep2 = g->columnWidth(2);
  setHeader(g,
            {"编号", "日期", "时刻", "血压", "总液体量", "大便次数", "小便量", "其他排除量", "体重",
             "药物过敏", "其他"},
            {keep0, 100, keep2, 60, 60, 60, 60, 80, 60, 100, 140});
  wb::Query q = database_.query(
      QStringLiteral("select * from 体温单 where 检索=? order by 日期 ASC,排序4 ASC,编号 ASC"),
      {patientKey()});
  int n = 1;
  while (q.next()) {
    g->InsertGridRow();
    g->SetGridCell(n, 0, q.text(QStringLiteral("编号")));
    g->SetGridCell(n, 1, listedDate(q.text(QStringLiteral("日期"))));
    g->SetGridCell(n, 2, q.text(QStringLiteral("时刻")));
    for (int c = 3; c <= 9; ++c) g->SetGridCell(n, c, q.text(kDataListed[c - 3]));
    g->SetGridCell(
        n, 10, q.text(QStringLiteral("扩展名称1")) + kExtraJoin + q.text(QStringLiteral("扩展1")));
    keepListed(g, n, q, kDataListed + QStringList{"扩展名称1", "扩展1", "记录者"});
    // A correction writes the values of its row; the day and slot name the
    // stored row (which may hold temperatures and events too) and stay.
    g->SetGridRangeReadOnly(n, 0, n, 2);
    ++n;
  }
}

void TemperatureChartWindow::OnModifyDataButtonClicked() {
  wb::GridUnit* g = grid("数据表格");
  const int r = rowToModify(g);
  // Only the listed layout names the columns.
  if (r < 0 || g->columnCount() != 11) return;
  ListedRow row;
  listedRow(g, r, &row);
  RowChange change;
  auto take = [&](const QString& column, const QString& value) {
    change.shown.insert(column, row.stored.value(column));
    change.mine << qMakePair(column, QVariant(value));
  };
  for (int c = 3; c <= 9; ++c)
    if (cellChanged(g, r, c, row)) take(kDataListed[c - 3], storedCellText(g->GetGridCell(r, c)));
  if (g->GetGridCell(r, 10) != row.cells.value(10)) {
    // The 其他 cell is the item's name and its value joined by two blanks;
    // without them it is the value alone.
    const QString text = g->GetGridCell(r, 10);
    const qsizetype join = text.indexOf(kExtraJoin);
    take(QStringLiteral("扩展名称1"), join < 0 ? QString("") : storedCellText(text.left(join)));
    take(QStringLiteral("扩展1"),
         storedCellText(join < 0 ? text : text.mid(join + kExtraJoin.size())));
  }
  const QDate date = cellDate(g->GetGridCell(r, 1));
  for (const auto& [column, value] : change.mine) {
    const QString problem =
        chartPlaceProblem(r, column, date, g->GetGridCell(r, 2), value.toString());
    if (!problem.isEmpty()) {
      ShowConfirmDialog(listedRowPrefix(row) + QStringLiteral(" 数据修改失败：") + problem, 0);
      return;
    }
  }
  modifyListedRow(g, r, change, QStringLiteral("数据"), -1);
}

void TemperatureChartWindow::OnSaveDataButtonClicked() {
  if (!mayEditChart()) return;
  wb::GridUnit* g = grid("数据表格");
  g->CommitOpenEditor();
  if (g->rowCount() < 2 || g->columnCount() != 6) return;
  saveEntryRows(g, [&](int i, SlotWrite* w) {
    const QString item = g->GetGridCell(i, 3);
    const QString column = dataItemColumn(item);
    if (column.isEmpty())
      return item.isEmpty() ? QStringLiteral("第 %1 行没有选择项目").arg(i)
                            : QStringLiteral("第 %1 行的项目“%2”不是可选的项目").arg(i).arg(item);
    w->label = item;
    w->values = {{column, storedCellText(g->GetGridCell(i, 4))}};
    return chartPlaceProblem(i, column, cellDate(g->GetGridCell(i, 1)), g->GetGridCell(i, 2),
                             w->values.first().second.toString());
  });
}

void TemperatureChartWindow::OnCancelDataButtonClicked() { grid("数据表格")->setRowCount(1); }

// ---- events grid -----------------------------------------------------------

void TemperatureChartWindow::OnAddEventButtonClicked() {
  if (!mayEditChart()) return;
  wb::GridUnit* g = grid("事项表格");
  if (!button("保存事项按钮")->isEnabled()) g->setRowCount(1);
  button("保存事项按钮")->setEnabled(true);
  button("取消事项按钮")->setEnabled(true);
  button("修改事项按钮")->setEnabled(false);
  g->setFixedColumnCount(1);
  g->InsertGridRow();
  const int r = g->rowCount() - 1;
  const QDateTime now = wb::clock::now();
  entryHour_ = QString::number(now.time().hour());
  g->SetGridCell(r, 0, QString::number(r));
  g->SetGridCell(r, 6, app().currentUserName);
  g->SetGridCell(r, 1, todayText());
  g->SetGridCell(r, 4, chineseClockText(now.time().hour(), now.time().minute()));
  g->SetGridCell(r, 5, QStringLiteral("1"));
  g->SetGridCell(r, 2, slotForHour(now.time().hour()));
  g->SetGridColumnInputKind(1, wb::GridUnit::DateInput);
  g->SetGridColumnInputKind(2, wb::GridUnit::ListInput, kSlots);
  g->SetGridColumnInputKind(3, wb::GridUnit::ListInput, kAddEvents);
  g->SetGridRangeReadOnly(0, 5, r, 6);
  g->SetGridRangeReadOnly(r, 0, r, 0);
}

void TemperatureChartWindow::OnEventGridCellEdited(int row, int column, const QString& text) {
  // Every event, entered or listed, takes the pair of columns it belongs in;
  // a correction moves a listed one there.
  if (column != 3 || row < 1) return;
  grid("事项表格")->SetGridCell(row, 5, eventType(text));
}

void TemperatureChartWindow::OnBrowseEventButtonClicked() {
  if (!openDatabase()) return;
  wb::GridUnit* g = grid("事项表格");
  button("保存事项按钮")->setEnabled(false);
  button("取消事项按钮")->setEnabled(false);
  button("修改事项按钮")->setEnabled(true);
  g->setFixedColumnCount(3);
  wb::Query q = database_.query(
      QStringLiteral("select * from 体温单 where 检索=? order by 编号 ASC"), {patientKey()});
  g->setRowCount(1);
  auto append = [&](const QString& type) {
    const auto [event, time] = eventPair(type);
    g->InsertGridRow();
    const int n = g->rowCount() - 1;
    g->SetGridCell(n, 0, q.text(QStringLiteral("编号")));
    g->SetGridCell(n, 1, listedDate(q.text(QStringLiteral("日期"))));
    g->SetGridCell(n, 2, q.text(QStringLiteral("时刻")));
    g->SetGridCell(n, 3, q.text(event));
    g->SetGridCell(n, 4, q.text(time));
    g->SetGridCell(n, 5, type);
    g->SetGridCell(n, 6, q.text(kRecorder));
    keepListed(g, n, q, {event, time, kRecorder}, type);
    g->SetGridColumnInputKind(3, wb::GridUnit::ListInput, kAddEvents.mid(0, 9));
    // The day and slot name the stored row and stay; the recorder is not typed.
    g->SetGridRangeReadOnly(n, 0, n, 2);
    g->SetGridRangeReadOnly(n, 6, n, 6);
  };
  while (q.next()) {
    if (!q.text(QStringLiteral("事项1")).isEmpty()) append(QStringLiteral("1"));
    if (!q.text(QStringLiteral("事项2")).isEmpty()) append(QStringLiteral("2"));
  }
  g->SetGridRangeAlignment(1, 4, g->rowCount() - 1, 4, Qt::AlignLeft);
}

void TemperatureChartWindow::OnModifyEventButtonClicked() {
  wb::GridUnit* g = grid("事项表格");
  const int r = rowToModify(g);
  if (r < 0 || g->columnCount() < 7) return;
  ListedRow row;
  listedRow(g, r, &row);
  const QString type = g->GetGridCell(r, 5);
  const auto [event, time] = eventPair(type);
  const QString failed = listedRowPrefix(row) + QStringLiteral(" 事项数据修改失败：");
  if (event.isEmpty()) {
    ShowConfirmDialog(failed + QStringLiteral("事项类型“%1”不是1、2或3").arg(type), 0);
    return;
  }
  RowChange change;
  const auto [listedEvent, listedTime] = eventPair(row.pair);
  const QString typedEvent = storedCellText(g->GetGridCell(r, 3));
  const QString typedTime = storedCellText(g->GetGridCell(r, 4));
  // Only what this user changes is checked: a row an older program stored in
  // the other pair stays correctable in its time.
  const bool moves = type != row.pair;
  QString problem =
      moves || cellChanged(g, r, 3, row) ? eventTypeProblem(typedEvent, type) : QString();
  // The extra item's value is drawn in the 其他 row.
  if (problem.isEmpty() && type == QStringLiteral("3") && (moves || cellChanged(g, r, 4, row)))
    problem =
        chartPlaceProblem(r, time, cellDate(g->GetGridCell(r, 1)), g->GetGridCell(r, 2), typedTime);
  if (!problem.isEmpty()) {
    ShowConfirmDialog(failed + problem, 0);
    return;
  }
  if (type == row.pair) {
    if (cellChanged(g, r, 3, row)) {
      change.shown.insert(event, row.stored.value(event));
      change.mine << qMakePair(event, QVariant(typedEvent));
    }
    if (cellChanged(g, r, 4, row)) {
      change.shown.insert(time, row.stored.value(time));
      change.mine << qMakePair(time, QVariant(typedTime));
    }
  } else {
    // The event moves into the pair its type selects, which must be free
    // (as two events of one slot in one pair are refused on entry); the pair
    // it was listed from is emptied.
    change.shown.insert(listedEvent, row.stored.value(listedEvent));
    change.shown.insert(listedTime, row.stored.value(listedTime));
    // Type 3 is the extra item: its value alone may already be there.
    change.mustBeEmpty =
        type == QStringLiteral("3") ? QStringList{event, time} : QStringList{event};
    change.mine << qMakePair(event, QVariant(typedEvent)) << qMakePair(time, QVariant(typedTime))
                << qMakePair(listedEvent, QVariant(QString("")))
                << qMakePair(listedTime, QVariant(QString("")));
  }
  // In its own pair the write kept the listed row in step with what is
  // stored; a moved event shows the pair it was written to, as written.
  if (!modifyListedRow(g, r, change, QStringLiteral("事项数据"), 6) || type == row.pair) return;
  listedRow(g, r, &row);
  row.pair = type;
  row.stored = {{event, typedEvent}, {time, typedTime}, {kRecorder, g->GetGridCell(r, 6)}};
  g->setRowData(r, QVariant::fromValue(row));
}

void TemperatureChartWindow::OnSaveEventButtonClicked() {
  if (!mayEditChart()) return;
  wb::GridUnit* g = grid("事项表格");
  g->CommitOpenEditor();
  if (g->rowCount() < 2 || g->columnCount() < 7) return;
  saveEntryRows(g, [&](int i, SlotWrite* w) {
    const QString event = storedCellText(g->GetGridCell(i, 3)), type = g->GetGridCell(i, 5);
    if (event.isEmpty()) return QStringLiteral("第 %1 行没有选择事项").arg(i);
    if (type != QStringLiteral("1") && type != QStringLiteral("2"))
      return QStringLiteral("第 %1 行的事项类型“%2”不是1或2").arg(i).arg(type);
    const QString problem = eventTypeProblem(event, type);
    if (!problem.isEmpty()) return QStringLiteral("第 %1 行").arg(i) + problem;
    const auto [eventColumn, timeColumn] = eventPair(type);
    w->label = event;
    w->values = {{eventColumn, event}, {timeColumn, storedCellText(g->GetGridCell(i, 4))}};
    return QString();
  });
}

void TemperatureChartWindow::OnCancelEventButtonClicked() { grid("事项表格")->setRowCount(1); }

}  // namespace chart
