// The three data grids of TemperatureChartWindow: temperatures, other data and
// events. Each enters rows of one date and time slot for the current patient
// and stores them in that slot's row of 体温单, or lists the stored rows and
// corrects one of them. A row that cannot be saved stays in its grid with what
// was typed, and the message says what failed.

#include <QPushButton>

#include <cmath>

#include "chart/chart_geometry.h"
#include "chart/chart_rows.h"
#include "chart/temperature_chart_window.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid_unit.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"

namespace chart {

namespace {

const QStringList kSlots = {"上4", "上8", "上12", "下4", "下8", "下12"};
const QStringList kTemperatureKinds = {"腋温", "口温", "肛温"};
const QStringList kDataItems = {"血压",       "总入量", "大便次数", "小便量",
                                "其他排除量", "体重",   "药物过敏", "其他"};
const QStringList kAddEvents = {"入院", "手术", "分娩", "出院", "转入",
                                "转出", "死亡", "请假", "外出", "拒测"};
const QString kSelectRow = QStringLiteral("操作错误！请选择需要修改的表格行。");
const QString kRowGone = QStringLiteral("该行记录已不存在或已不属于该患者，没有做任何更改。");

QString patientKey() { return app().patientName + app().patientInpatientNo; }

// Entering and changing chart data needs the chart right; without it the
// buttons are hidden, and the routines refuse as well.
bool mayEditChart() { return app().rightDrawTemperatureChart; }

// Rows are stored for the current patient; with none chosen (the list's menu
// opens the chart also then) a save stores nothing rather than rows of nobody.
bool hasPatient() { return !patientKey().isEmpty(); }

ChartRows patientRows(wb::Database& db) {
  return ChartRows(db, patientKey(), app().patientInpatientNo);
}

QString todayText() {
  const QDate d = wb::clock::now().date();
  return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

QString listedDate(const QString& stored) {
  const QDateTime d = wb::ToDateTime(stored);
  return wb::isEmptyDate(d) ? QString() : wb::platformDateText(midnight(d));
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

// The values of a temperature-grid row (columns 3 to 8) as they are stored:
// the plotted ones must be numbers (full-width digits taken as ASCII); the
// respiration stays free text (a ventilated patient's is written as a sign).
QString temperatureValues(wb::GridUnit* g, int r, ColumnValues* values) {
  const QString problem = slotProblem(g, r);
  if (!problem.isEmpty()) return problem;
  *values = {{QStringLiteral("体温类型"), g->GetGridCell(r, 3)}};
  const char* columns[] = {"体温1", "体温2", "脉搏", "心率"};
  for (int i = 0; i < 4; ++i) {
    const QString typed = g->GetGridCell(r, 4 + i);
    const QString value = wb::trimBlanks(wb::asciiNumberForms(typed));
    if (!value.isEmpty() && !wb::readPlainNumber(value, nullptr))
      return QStringLiteral("第 %1 行“%2”中的“%3”不是数字")
          .arg(r)
          .arg(g->GetGridCell(0, 4 + i), typed);
    *values << qMakePair(QString::fromUtf8(columns[i]), QVariant(value));
  }
  *values << qMakePair(QStringLiteral("呼吸"), QVariant(g->GetGridCell(r, 8)));
  const QDate d = cellDate(g->GetGridCell(r, 1));
  *values << qMakePair(QStringLiteral("排序1"), QVariant(d.year()))
          << qMakePair(QStringLiteral("排序2"), QVariant(d.month()))
          << qMakePair(QStringLiteral("排序3"), QVariant(d.day()))
          << qMakePair(QStringLiteral("排序4"), QVariant(slotNumber(g->GetGridCell(r, 2))));
  return QString();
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
QString listedRowPrefix(wb::GridUnit* g, int r) {
  return QStringLiteral("患者 ") + app().patientName + QStringLiteral(" 编号为 ") +
         QString::number(g->rowData(r).toLongLong());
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
  if (r <= 0 || !g->rowData(r).isValid()) {
    ShowConfirmDialog(kSelectRow, 0);
    return -1;
  }
  if (!OpenMainDatabaseOrSay(database_)) return -1;
  return r;
}

bool TemperatureChartWindow::updateListedRow(wb::GridUnit* g, int r, const ColumnValues& values,
                                             const QString& what) {
  const qint64 id = g->rowData(r).toLongLong();
  const QString prefix = listedRowPrefix(g, r);
  bool gone = false;
  if (!patientRows(database_).updateRow(id, values, &gone)) {
    ShowConfirmDialog(prefix + QStringLiteral(" ") + what + QStringLiteral("修改失败\r\n") +
                          (gone ? kRowGone : DatabaseNotWrittenText()),
                      0);
    return false;
  }
  ShowConfirmDialog(prefix + QStringLiteral(" ") + what + QStringLiteral("修改成功"), 0);
  return true;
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
  const bool written = !writes.isEmpty() && rows.saveSlots(writes);
  QString saved;
  for (const SlotWrite& w : writes) saved += QStringLiteral(" ") + w.label;
  QString text;
  if (written) {
    text = QStringLiteral("患者") + saved + QStringLiteral(" 数据保存成功");
    if (!problems.isEmpty())
      text += QStringLiteral("\r\n未保存：") + problems.join(QStringLiteral("；"));
  } else if (!writes.isEmpty()) {
    text = QStringLiteral("患者") + saved + QStringLiteral(" 数据保存失败\r\n") +
           DatabaseNotWrittenText();
    if (!problems.isEmpty()) text += QStringLiteral("\r\n") + problems.join(QStringLiteral("；"));
  } else {
    text = QStringLiteral("患者 数据保存失败：") + problems.join(QStringLiteral("；"));
  }
  ShowConfirmDialog(text, 0);
  if (!written) return;
  // The saved rows leave the grid; the others stay as typed, numbered afresh.
  for (int i = static_cast<int>(writes.size()) - 1; i >= 0; --i)
    g->DeleteGridRow(writes[i].gridRow);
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
    // The row's 编号 is its own data; the cell only shows it.
    g->setRowData(n, q.integer(QStringLiteral("编号")));
    g->SetGridCell(n, 0, q.text(QStringLiteral("编号")));
    g->SetGridCell(n, 1, listedDate(q.text(QStringLiteral("日期"))));
    int c = 2;
    for (const char* column :
         {"时刻", "体温类型", "体温1", "体温2", "脉搏", "心率", "呼吸", "记录者"})
      g->SetGridCell(n, c++, q.text(QString::fromUtf8(column)));
    g->SetGridRangeReadOnly(n, 0, n, 0);
    g->SetGridRangeReadOnly(n, 9, n, 9);
    ++n;
  }
}

void TemperatureChartWindow::OnModifyTemperatureButtonClicked() {
  wb::GridUnit* g = grid("体温表格");
  const int r = rowToModify(g);
  if (r < 0 || g->columnCount() < 10) return;
  const qint64 id = g->rowData(r).toLongLong();
  const QString failed = listedRowPrefix(g, r) + QStringLiteral(" 体温数据修改失败：");
  ColumnValues values;
  const QString problem = temperatureValues(g, r, &values);
  if (!problem.isEmpty()) {
    ShowConfirmDialog(failed + problem, 0);
    return;
  }
  const QDate date = cellDate(g->GetGridCell(r, 1));
  const QString slot = g->GetGridCell(r, 2);
  // A slot holds one row: moving this reading onto another stored slot would
  // make two rows for it. A row that already shares its slot with another
  // (stored so by an older program) stays correctable where it is.
  bool read = false;
  const QList<qint64> inSlot = patientRows(database_).slotRowIds(date, slot, &read);
  if (!read) {
    ShowConfirmDialog(failed + QStringLiteral("\r\n") + DatabaseNotReadText(), 0);
    return;
  }
  if (!inSlot.isEmpty() && !inSlot.contains(id)) {
    ShowConfirmDialog(
        failed + QStringLiteral("%1 %2 已有该患者的一行记录（编号为 %3），请修改那一行")
                     .arg(wb::platformDateText(QDateTime(date, QTime(0, 0))), slot)
                     .arg(inSlot.first()),
        0);
    return;
  }
  values << qMakePair(QStringLiteral("时刻检索"),
                      QVariant(slotKey(date, slot, app().patientInpatientNo)))
         << qMakePair(QStringLiteral("日期"), QVariant(dayStart(date)))
         << qMakePair(QStringLiteral("时刻"), QVariant(slot))
         << qMakePair(QStringLiteral("记录者"), QVariant(g->GetGridCell(r, 9)));
  updateListedRow(g, r, values, QStringLiteral("体温数据"));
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
      QStringLiteral("患者") + s.patientName + QStringLiteral("体温数据保存失败");
  ColumnValues values;
  QString problem =
      hasPatient() ? temperatureValues(g, r, &values) : QStringLiteral("没有选中患者");
  if (!problem.isEmpty()) {
    ShowConfirmDialog(failed + QStringLiteral("：") + problem, 0);
    return;
  }
  ChartRows rows = patientRows(database_);
  SlotWrite w;
  w.gridRow = r;
  w.date = cellDate(g->GetGridCell(r, 1));
  w.slot = g->GetGridCell(r, 2);
  values << qMakePair(QStringLiteral("记录者"), QVariant(s.currentUserName));
  w.values = values;
  w.insertValues = {
      {QStringLiteral("日期"), dayStart(w.date)},
      {QStringLiteral("时刻"), w.slot},
      {QStringLiteral("住院日数"), QString::number(stayDay(wb::ToDateTime(s.patientAdmissionDate),
                                                           QDateTime(w.date, QTime(0, 0))))},
      {QStringLiteral("手术日数"), rows.carriedOperationDays(w.date)}};
  if (!rows.saveSlots({w})) {
    // The typed row stays for another try.
    ShowConfirmDialog(failed + QStringLiteral("\r\n") + DatabaseNotWrittenText(), 0);
    return;
  }
  ShowConfirmDialog(QStringLiteral("患者") + s.patientName + QStringLiteral("体温数据保存成功"), 0);
  g->setRowCount(1);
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
  if (last < 1 || g->rowData(last).isValid()) return;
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
    g->setRowData(n, q.integer(QStringLiteral("编号")));
    g->SetGridCell(n, 0, q.text(QStringLiteral("编号")));
    g->SetGridCell(n, 1, listedDate(q.text(QStringLiteral("日期"))));
    int c = 2;
    for (const char* column :
         {"时刻", "血压", "总入量", "大便次数", "小便次数", "总出量", "体重", "药物过敏"})
      g->SetGridCell(n, c++, q.text(QString::fromUtf8(column)));
    g->SetGridCell(n, 10,
                   q.text(QStringLiteral("扩展名称1")) + QStringLiteral("  ") +
                       q.text(QStringLiteral("扩展1")));
    g->SetGridRangeReadOnly(n, 0, n, 0);
    ++n;
  }
}

void TemperatureChartWindow::OnModifyDataButtonClicked() {
  wb::GridUnit* g = grid("数据表格");
  const int r = rowToModify(g);
  // Only the listed layout names the columns; the joined 其他 cell and the
  // columns the list does not show are left as stored.
  if (r < 0 || g->columnCount() != 11) return;
  ColumnValues values;
  const char* columns[] = {"血压", "总入量", "大便次数", "小便次数", "总出量", "体重", "药物过敏"};
  for (int i = 0; i < 7; ++i)
    values << qMakePair(QString::fromUtf8(columns[i]), QVariant(g->GetGridCell(r, 3 + i)));
  updateListedRow(g, r, values, QStringLiteral("数据"));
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
    w->values = {{column, g->GetGridCell(i, 4)}, {QStringLiteral("记录者"), app().currentUserName}};
    return QString();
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
  // Every entered row takes the pair of columns its event belongs in; a
  // listed row keeps the pair it was stored in.
  if (column != 3 || !button("保存事项按钮")->isEnabled()) return;
  wb::GridUnit* g = grid("事项表格");
  if (row < 1 || g->rowData(row).isValid()) return;
  const bool second = text == QStringLiteral("拒测") || text == QStringLiteral("请假") ||
                      text == QStringLiteral("外出");
  g->SetGridCell(row, 5, second ? QStringLiteral("2") : QStringLiteral("1"));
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
  auto append = [&](const wb::Query& row, const char* event, const char* time, const char* type) {
    g->InsertGridRow();
    const int n = g->rowCount() - 1;
    g->setRowData(n, row.integer(QStringLiteral("编号")));
    g->SetGridCell(n, 0, row.text(QStringLiteral("编号")));
    g->SetGridCell(n, 1, listedDate(row.text(QStringLiteral("日期"))));
    g->SetGridCell(n, 2, row.text(QStringLiteral("时刻")));
    g->SetGridCell(n, 3, row.text(QString::fromUtf8(event)));
    g->SetGridCell(n, 4, row.text(QString::fromUtf8(time)));
    g->SetGridCell(n, 5, QString::fromUtf8(type));
    g->SetGridCell(n, 6, row.text(QStringLiteral("记录者")));
    g->SetGridColumnInputKind(3, wb::GridUnit::ListInput, kAddEvents.mid(0, 9));
    g->SetGridRangeReadOnly(n, 0, n, 0);
    g->SetGridRangeReadOnly(n, 6, n, 6);
  };
  while (q.next()) {
    if (!q.text(QStringLiteral("事项1")).isEmpty()) append(q, "事项1", "事项时间1", "1");
    if (!q.text(QStringLiteral("事项2")).isEmpty()) append(q, "事项2", "事项时间2", "2");
  }
  g->SetGridRangeAlignment(1, 4, g->rowCount() - 1, 4, Qt::AlignLeft);
}

void TemperatureChartWindow::OnModifyEventButtonClicked() {
  wb::GridUnit* g = grid("事项表格");
  const int r = rowToModify(g);
  if (r < 0 || g->columnCount() < 7) return;
  const QString type = g->GetGridCell(r, 5);
  QString event, time;
  if (type == QStringLiteral("1")) {
    event = QStringLiteral("事项1");
    time = QStringLiteral("事项时间1");
  } else if (type == QStringLiteral("2")) {
    event = QStringLiteral("事项2");
    time = QStringLiteral("事项时间2");
  } else if (type == QStringLiteral("3")) {
    event = QStringLiteral("扩展名称1");
    time = QStringLiteral("扩展1");
  } else {
    ShowConfirmDialog(listedRowPrefix(g, r) +
                          QStringLiteral(" 事项数据修改失败：事项类型“%1”不是1、2或3").arg(type),
                      0);
    return;
  }
  updateListedRow(g, r,
                  {{event, g->GetGridCell(r, 3)},
                   {time, g->GetGridCell(r, 4)},
                   {QStringLiteral("记录者"), g->GetGridCell(r, 6)}},
                  QStringLiteral("事项数据"));
}

void TemperatureChartWindow::OnSaveEventButtonClicked() {
  if (!mayEditChart()) return;
  wb::GridUnit* g = grid("事项表格");
  g->CommitOpenEditor();
  if (g->rowCount() < 2 || g->columnCount() < 7) return;
  saveEntryRows(g, [&](int i, SlotWrite* w) {
    const QString event = g->GetGridCell(i, 3), type = g->GetGridCell(i, 5);
    if (event.isEmpty()) return QStringLiteral("第 %1 行没有选择事项").arg(i);
    if (type != QStringLiteral("1") && type != QStringLiteral("2"))
      return QStringLiteral("第 %1 行的事项类型“%2”不是1或2").arg(i).arg(type);
    const bool first = type == QStringLiteral("1");
    w->label = event;
    w->values = {
        {first ? QStringLiteral("事项1") : QStringLiteral("事项2"), event},
        {first ? QStringLiteral("事项时间1") : QStringLiteral("事项时间2"), g->GetGridCell(i, 4)},
        {QStringLiteral("记录者"), app().currentUserName}};
    return QString();
  });
}

void TemperatureChartWindow::OnCancelEventButtonClicked() { grid("事项表格")->setRowCount(1); }

}  // namespace chart
