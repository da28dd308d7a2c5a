// The three data grids of TemperatureChartWindow: temperatures, other data and
// events. Each enters rows of one date and time slot for the current patient
// and stores them in that slot's row of 体温单, or lists the stored rows and
// corrects one of them.

#include <QPushButton>

#include <cmath>

#include "chart/chart_geometry.h"
#include "chart/temperature_chart_window.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid_unit.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"

namespace chart {

namespace {

const QStringList kSlots = {"上4", "上8", "上12", "下4", "下8", "下12"};
const QStringList kTemperatureKinds = {"腋温", "口温", "肛温"};
const QStringList kDataItems = {"血压",       "总入量", "大便次数", "小便量",
                                "其他排除量", "体重",   "药物过敏", "其他"};
const QStringList kAddEvents = {"入院", "手术", "分娩", "出院", "转入",
                                "转出", "死亡", "请假", "外出", "拒测"};
const QString kSelectRow = QStringLiteral("操作错误！请选择需要修改的表格行。");

QString patientKey() { return app().patientName + app().patientInpatientNo; }

// Entering and changing chart data needs the chart right; without it the
// buttons are hidden, and the routines refuse as well.
bool mayEditChart() { return app().rightDrawTemperatureChart; }

// Rows are stored for the current patient; with none chosen (the list's menu
// opens the chart also then) a save stores nothing rather than rows of nobody.
bool hasPatient() { return !patientKey().isEmpty(); }

QString todayText() {
  const QDate d = wb::clock::now().date();
  return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

QString listedDate(const QString& stored) {
  const QDateTime d = wb::ToDateTime(stored);
  return wb::isEmptyDate(d) ? QString() : wb::platformDateText(midnight(d));
}

// 编号 as the statements name it: a whole number, or nothing.
bool rowNumber(const QString& text, qint64* id) {
  bool ok = false;
  *id = text.trimmed().toLongLong(&ok);
  return ok;
}

// An UPDATE of one listed row counts only when it reached a row of the
// current patient.
bool updateListedRow(wb::Database& db, const QString& assignments, QVariantList values, qint64 id) {
  values << id << patientKey();
  int changed = 0;
  return db.exec(QStringLiteral("UPDATE 体温单 SET %1 WHERE 编号=? AND 检索=?").arg(assignments),
                 values, &changed) &&
         changed > 0;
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

QString TemperatureChartWindow::carriedOperationDays(const QDateTime& date) {
  const QString previous = wb::isoDateTime(midnight(date).addDays(-1));
  wb::Query q = database_.query(
      QStringLiteral("select 手术日数 from 体温单 where 检索=? and 日期=? order by 编号"),
      {patientKey(), previous});
  const QString t = q.next() ? q.text(1) : QString();
  if (t.isEmpty()) return QString();
  const double n = wb::toNumber(t);
  if (n >= 14 - 0.0000001) return QString();
  return QString::number(n + 1);
}

qint64 TemperatureChartWindow::storedRowId(const QString& key) {
  wb::Query q = database_.query(
      QStringLiteral("select 编号 from 体温单 where 时刻检索=? order by 编号"), {key});
  return q.next() ? q.integer(QStringLiteral("编号")) : 0;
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
}

void TemperatureChartWindow::OnBrowseTemperatureButtonClicked() {
  if (!openDatabase()) return;
  wb::GridUnit* g = grid("体温表格");
  button("保存体温按钮")->setEnabled(false);
  button("取消体温按钮")->setEnabled(false);
  button("修改体温按钮")->setEnabled(true);
  wb::Query q = database_.query(
      QStringLiteral("select * from 体温单 where 检索=? order by 日期 ASC,排序4 ASC"),
      {patientKey()});
  g->setRowCount(1);
  int n = 1;
  while (q.next()) {
    if (q.text(QStringLiteral("体温1")).isEmpty()) continue;
    g->InsertGridRow();
    g->SetGridCell(n, 0, q.text(QStringLiteral("编号")));
    g->SetGridCell(n, 1, listedDate(q.text(QStringLiteral("日期"))));
    int c = 2;
    for (const char* column :
         {"时刻", "体温类型", "体温1", "体温2", "脉搏", "心率", "呼吸", "记录者"})
      g->SetGridCell(n, c++, q.text(QString::fromUtf8(column)));
    ++n;
  }
}

int TemperatureChartWindow::rowToModify(wb::GridUnit* g) {
  if (!mayEditChart() || !openDatabase() || g->rowCount() < 2) return -1;
  if (g->currentRow() <= 0) {
    ShowConfirmDialog(kSelectRow, 0);
    return -1;
  }
  return g->currentRow();
}

void TemperatureChartWindow::OnModifyTemperatureButtonClicked() {
  wb::GridUnit* g = grid("体温表格");
  const int r = rowToModify(g);
  if (r < 0) return;
  auto cell = [&](int c) { return g->GetGridCell(r, c); };
  const int slot = slotNumber(cell(2));
  const QString iso = wb::isoDateTimeFromText(cell(1));
  qint64 id = 0;
  // A slot outside the six, an unreadable date or 编号 make the statement
  // fail, as the database refused them.
  if (slot == 0 || iso.isNull() || g->columnCount() < 10 || !rowNumber(cell(0), &id)) return;
  const QDate d = wb::ToDateTime(cell(1)).date();
  if (!updateListedRow(
          database_,
          QStringLiteral("时刻检索=?,体温类型=?,日期=?,时刻=?,体温1=?,体温2=?,脉搏=?,心率=?,呼吸=?,"
                         "记录者=?,排序1=?,排序2=?,排序3=?,排序4=?"),
          {cell(1) + cell(2) + app().patientInpatientNo, cell(3), iso, cell(2), cell(4), cell(5),
           cell(6), cell(7), cell(8), cell(9), d.year(), d.month(), d.day(), slot},
          id))
    return;
  ShowConfirmDialog(QStringLiteral("患者 ") + app().patientName + QStringLiteral(" 编号为 ") +
                        cell(0) + QStringLiteral(" 体温数据修改成功"),
                    0);
}

void TemperatureChartWindow::OnSaveTemperatureButtonClicked() {
  if (!mayEditChart()) return;
  if (!openDatabase()) return;
  wb::GridUnit* g = grid("体温表格");
  if (g->rowCount() != 2 || g->columnCount() < 10) return;
  const int r = 1;
  auto cell = [&](int c) { return g->GetGridCell(r, c); };
  const AppState& s = app();
  const QDateTime date = wb::ToDateTime(cell(1));
  saveStayDays_ = QString::number(stayDay(wb::ToDateTime(s.patientAdmissionDate), date));
  const QString operationDays = carriedOperationDays(date);
  const int slot = slotNumber(cell(2));
  const QString key = cell(1) + cell(2) + s.patientInpatientNo;
  const QString iso = wb::isoDateTimeFromText(cell(1));
  bool ok = false;
  if (slot != 0 && !iso.isNull() && hasPatient()) {
    const QDate d = date.date();
    if (storedRowId(key) != 0) {
      ok = database_.exec(
          QStringLiteral("UPDATE 体温单 SET "
                         "体温类型=?,体温1=?,体温2=?,脉搏=?,心率=?,呼吸=?,记录者=?,排序1=?,排序2=?,"
                         "排序3=?,排序4=? where 时刻检索=?"),
          {cell(3), cell(4), cell(5), cell(6), cell(7), cell(8), cell(9), d.year(), d.month(),
           d.day(), slot, key});
    } else {
      ok = database_.exec(
          QStringLiteral(
              "INSERT INTO 体温单 "
              "(检索,时刻检索,日期,时刻,住院日数,手术日数,体温类型,体温1,体温2,脉搏,心率,"
              "呼吸,记录者,排序1,排序2,排序3,排序4) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
          {patientKey(), key, iso, cell(2), saveStayDays_, operationDays, cell(3), cell(4), cell(5),
           cell(6), cell(7), cell(8), cell(9), d.year(), d.month(), d.day(), slot});
    }
  }
  ShowConfirmDialog(
      QStringLiteral("患者") + s.patientName +
          (ok ? QStringLiteral("体温数据保存成功") : QStringLiteral("体温数据保存失败")),
      0);
  g->setRowCount(1);
}

void TemperatureChartWindow::OnCancelTemperatureButtonClicked() {
  grid("体温表格")->setRowCount(1);
}

void TemperatureChartWindow::OnTemperatureGridCurrentCellChanged(int, int column) {
  if (column != 6) return;
  wb::GridUnit* g = grid("体温表格");
  const int last = g->rowCount() - 1;
  if (last < 1) return;
  g->SetGridCell(last, 7, g->GetGridCell(last, 6));
}

// ---- shared by the other-data and events grids -----------------------------

namespace {

// The message of a save whose rows name different slots or dates (empty when
// they agree).
QString consistencyMessage(wb::GridUnit* g) {
  QString message;
  for (int i = 1; i < g->rowCount() - 1; ++i) {
    if (g->GetGridCell(i, 2) != g->GetGridCell(i + 1, 2)) message = QStringLiteral("时刻必须一致");
    if (g->GetGridCell(i, 1) != g->GetGridCell(i + 1, 1)) message = QStringLiteral("日期必须一致");
  }
  return message;
}

QString stayDaysWithoutAddedDay(const QDateTime& rowDate) {
  const double days =
      wb::dayDifference(wb::ToDateTime(app().patientAdmissionDate), midnight(rowDate));
  return QString::number(static_cast<qint64>(std::floor(days)));
}

}  // namespace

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
      QStringLiteral("select * from 体温单 where 检索=? order by 日期 ASC,排序4 ASC"),
      {patientKey()});
  int n = 1;
  while (q.next()) {
    g->InsertGridRow();
    g->SetGridCell(n, 0, q.text(QStringLiteral("编号")));
    g->SetGridCell(n, 1, listedDate(q.text(QStringLiteral("日期"))));
    int c = 2;
    for (const char* column :
         {"时刻", "血压", "总入量", "大便次数", "小便次数", "总出量", "体重", "药物过敏"})
      g->SetGridCell(n, c++, q.text(QString::fromUtf8(column)));
    g->SetGridCell(n, 10,
                   q.text(QStringLiteral("扩展名称1")) + QStringLiteral("  ") +
                       q.text(QStringLiteral("扩展1")));
    ++n;
  }
}

void TemperatureChartWindow::OnModifyDataButtonClicked() {
  wb::GridUnit* g = grid("数据表格");
  const int r = rowToModify(g);
  if (r < 0) return;
  auto cell = [&](int c) { return g->GetGridCell(r, c); };
  qint64 id = 0;
  // Only the listed layout names the columns; the joined 其他 cell and the
  // columns the list does not show are left as stored.
  if (g->columnCount() != 11 || !rowNumber(cell(0), &id)) return;
  if (!updateListedRow(
          database_,
          QStringLiteral("血压=?,总入量=?,大便次数=?,小便次数=?,总出量=?,体重=?,药物过敏=?"),
          {cell(3), cell(4), cell(5), cell(6), cell(7), cell(8), cell(9)}, id))
    return;
  ShowConfirmDialog(QStringLiteral("患者 ") + app().patientName + QStringLiteral(" 编号为 ") +
                        cell(0) + QStringLiteral(" 数据修改成功"),
                    0);
}

void TemperatureChartWindow::OnSaveDataButtonClicked() {
  if (!mayEditChart()) return;
  if (!openDatabase()) return;
  wb::GridUnit* g = grid("数据表格");
  const int last = g->rowCount() - 1;
  if (last < 1 || g->columnCount() != 6) return;
  const QDateTime lastDate = wb::ToDateTime(g->GetGridCell(last, 1));
  saveStayDays_ = stayDaysWithoutAddedDay(lastDate);
  const QString operationDays = carriedOperationDays(lastDate);
  const QString message = consistencyMessage(g);
  if (!message.isEmpty()) {
    ShowConfirmDialog(
        QStringLiteral("所添加项目的") + message + QStringLiteral("，若一定要改请单个添加"), 0);
    return;
  }
  QString saved;
  for (int i = 1; i <= last; ++i) {
    auto cell = [&](int c) { return g->GetGridCell(i, c); };
    const QString column = dataItemColumn(cell(3));
    const QString key = cell(1) + cell(2) + app().patientInpatientNo;
    bool ok = false;
    if (!column.isEmpty() && hasPatient()) {
      if (storedRowId(key) != 0) {
        ok = database_.exec(
            QStringLiteral("UPDATE 体温单 SET %1=?,记录者=? where 时刻检索=?").arg(column),
            {cell(4), cell(5), key});
      } else {
        const QString iso = wb::isoDateTimeFromText(cell(1));
        ok = !iso.isNull() &&
             database_.exec(
                 QStringLiteral(
                     "INSERT INTO 体温单 (检索,时刻检索,日期,时刻,住院日数,手术日数,%1,记录者) "
                     "values (?,?,?,?,?,?,?,?)")
                     .arg(column),
                 {patientKey(), key, iso, cell(2), saveStayDays_, operationDays, cell(4), cell(5)});
      }
    }
    if (ok) saved += QStringLiteral(" ") + cell(3);
  }
  ShowConfirmDialog(QStringLiteral("患者") + saved + QStringLiteral(" 数据保存成功"), 0);
  g->setRowCount(1);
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
}

void TemperatureChartWindow::OnEventGridCellEdited(int row, int column, const QString& text) {
  wb::GridUnit* g = grid("事项表格");
  if (g->rowCount() != 2 || column != 3) return;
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
    g->SetGridCell(n, 0, row.text(QStringLiteral("编号")));
    g->SetGridCell(n, 1, listedDate(row.text(QStringLiteral("日期"))));
    g->SetGridCell(n, 2, row.text(QStringLiteral("时刻")));
    g->SetGridCell(n, 3, row.text(QString::fromUtf8(event)));
    g->SetGridCell(n, 4, row.text(QString::fromUtf8(time)));
    g->SetGridCell(n, 5, QString::fromUtf8(type));
    g->SetGridCell(n, 6, row.text(QStringLiteral("记录者")));
    g->SetGridColumnInputKind(3, wb::GridUnit::ListInput, kAddEvents.mid(0, 9));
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
  if (r < 0) return;
  auto cell = [&](int c) { return g->GetGridCell(r, c); };
  QString assignments;
  const QString type = cell(5);
  if (type == QStringLiteral("1")) assignments = QStringLiteral("事项1=?,事项时间1=?,记录者=?");
  else if (type == QStringLiteral("2"))
    assignments = QStringLiteral("事项2=?,事项时间2=?,记录者=?");
  else if (type == QStringLiteral("3"))
    assignments = QStringLiteral("扩展名称1=?,扩展1=?,记录者=?");
  qint64 id = 0;
  if (assignments.isEmpty() || !rowNumber(cell(0), &id)) return;
  if (!updateListedRow(database_, assignments, {cell(3), cell(4), cell(6)}, id)) return;
  ShowConfirmDialog(QStringLiteral("患者 ") + app().patientName + QStringLiteral(" 编号为 ") +
                        cell(0) + QStringLiteral(" 事项数据修改成功"),
                    0);
}

void TemperatureChartWindow::OnSaveEventButtonClicked() {
  if (!mayEditChart()) return;
  if (!openDatabase()) return;
  wb::GridUnit* g = grid("事项表格");
  const int last = g->rowCount() - 1;
  if (last < 1 || g->columnCount() < 7) return;
  const QDateTime lastDate = wb::ToDateTime(g->GetGridCell(last, 1));
  saveStayDays_ = stayDaysWithoutAddedDay(lastDate);
  const QString operationDays = carriedOperationDays(lastDate);
  const QString message = consistencyMessage(g);
  if (!message.isEmpty()) {
    ShowConfirmDialog(
        QStringLiteral("所添加项目的") + message + QStringLiteral("，若一定要改请单个添加"), 0);
    return;
  }
  QString saved;
  for (int i = 1; i <= last; ++i) {
    auto cell = [&](int c) { return g->GetGridCell(i, c); };
    const QString type = cell(5);
    if ((type != QStringLiteral("1") && type != QStringLiteral("2")) || !hasPatient()) continue;
    const QString event =
        type == QStringLiteral("1") ? QStringLiteral("事项1") : QStringLiteral("事项2");
    const QString time =
        type == QStringLiteral("1") ? QStringLiteral("事项时间1") : QStringLiteral("事项时间2");
    const QString key = cell(1) + cell(2) + app().patientInpatientNo;
    bool ok = false;
    if (storedRowId(key) != 0) {
      ok = database_.exec(
          QStringLiteral("UPDATE 体温单 SET %1=?,%2=?,记录者=? where 时刻检索=?").arg(event, time),
          {cell(3), cell(4), cell(6), key});
    } else {
      const QString iso = wb::isoDateTimeFromText(cell(1));
      ok = !iso.isNull() &&
           database_.exec(
               QStringLiteral(
                   "INSERT INTO 体温单 (检索,时刻检索,日期,时刻,住院日数,手术日数,%1,%2,记录者) "
                   "values (?,?,?,?,?,?,?,?,?)")
                   .arg(event, time),
               {patientKey(), key, iso, cell(2), saveStayDays_, operationDays, cell(3), cell(4),
                cell(6)});
    }
    if (ok) saved += QStringLiteral(" ") + cell(3);
  }
  ShowConfirmDialog(QStringLiteral("患者") + saved + QStringLiteral(" 数据保存成功"), 0);
  g->setRowCount(1);
}

void TemperatureChartWindow::OnCancelEventButtonClicked() { grid("事项表格")->setRowCount(1); }

}  // namespace chart
