/*
 * Implements the statistics page. A tool box of five groups picks a statistic; group_ and item_
 * hold that choice, and SetUpStatisticsItem prepares the grid's header row or the bar chart for
 * it. Pressing 统计 builds SQL over the main database's views, using whole-day range texts, and
 * either fills grid rows, fills chart bars, or hands the grid a row source that reads a patient or
 * log list as it is shown. db_ is opened for each run and closed afterwards. Each widget is
 * registered by object name in units_, and layoutFor repositions them by those names whenever the
 * window is resized.
 */
#include "admin/statistics_window.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolBox>

#include <cmath>

#include "admin/bar_chart.h"
#include "admin/statistics_log_rows.h"
#include "admin/statistics_patient_rows.h"
#include "admin/system_settings_window.h"
#include "platform/db/collation.h"
#include "platform/db/sql_functions.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid_unit.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/main_window.h"

// The items of each menu group, in tool box order. chooseStatistic checks an item index against
// these lengths, and the (group, item) pair selects the SQL in runGridStatistic or
// runChartStatistic.
const std::vector<std::vector<const char*>>& StatisticCaptions() {
  static const std::vector<std::vector<const char*>> items = {
      {"主管人数", "现诊人数", "出院人数"},
      {"病人数量", "收住人数", "科室收入", "平均住院日", "床位使用率", "平均住院费"},
      {"科室疾病排序", "全院疾病排序", "各科室病人比", "全院总收入比", "全院患者性别比",
       "科室患者年龄比"},
      {"系统设置", "病历操作"},
      {"主管患者", "在院患者", "待结患者", "科室患者", "查询患者"}};
  return items;
}

namespace {

struct Column {
  const char* header;
  int width;
};
using Columns = std::vector<Column>;

// The tool box's page titles, in the same group order as StatisticCaptions.
const char* const kGroups[5] = {"医生统计", "科室统计", "特殊统计", "操作日志", "患者列表"};

// Each of these headers matches one of the thirteen cells PatientRowsSource::readRows returns.
// FillPatientStatisticsRows aligns 诊断 (5) and 家庭住址 (7) by these positions.
const Columns kPatientColumns = {
    {"编号", 40},      {"状态", 40},      {"患者姓名", 70},  {"性别", 40},     {"年龄", 40},
    {"诊断", 150},     {"入院时间", 100}, {"家庭住址", 150}, {"主管医生", 70}, {"科室", 60},
    {"出院日期", 100}, {"天数", 50},      {"总费用", 60}};

// The header row of each grid statistic; empty for the charts.
Columns gridColumns(int group, int item) {
  // The key is group * 10 + item, so 床位使用率 (group 1, item 4) is 14. Group 2's items 2 to 5 have no
  // case and get no columns from the default; those are the charts.
  switch (group * 10 + item) {
    case 0:
      return {{"编号", 60},      {"科室", 100},     {"医生姓名", 100},
              {"在院人数", 100}, {"待结人数", 100}, {"就诊人数", 100}};
    case 1:
      return {{"编号", 60}, {"科室", 100}, {"医生姓名", 100}, {"主管人数", 100}};
    case 2:
      return {{"编号", 60}, {"科室", 100}, {"医生姓名", 100}, {"出院人数", 100}};
    case 10:
      return {{"编号", 60}, {"科室", 150}, {"在院人数", 100}, {"待结人数", 100}, {"就诊人数", 100}};
    case 11:
      return {{"编号", 60}, {"科室", 150}, {"收诊人数", 100}, {"出院人数", 100}, {"差值", 60}};
    case 12:
      return {{"编号", 60}, {"科室", 150}, {"结账费用", 100}};
    case 13:
      return {{"编号", 60}, {"科室", 150}, {"出院人数", 80}, {"平均住院日", 100}};
    case 14:
      return {{"编号", 60}, {"科室", 150}, {"科室床位", 80}, {"床位使用率", 100}};
    case 15:
      return {
          {"编号", 60}, {"科室", 150}, {"出院人数", 80}, {"总费用", 100}, {"平均住院费用", 100}};
    case 20:
      return {{"编号", 60}, {"诊断", 250}, {"数量", 80}, {"总收入", 80}};
    case 21:
      return {{"编号", 60}, {"科室", 100}, {"诊断", 250}, {"数量", 80}, {"总收入", 80}};
    case 30:
      return {{"编号", 60},     {"操作属性", 100}, {"操作内容", 200},
              {"人员姓名", 80}, {"所属科室", 100}, {"操作时间", 120}};
    case 31:
      return {{"编号", 60},      {"患者姓名", 80}, {"住院号", 60},    {"操作属性", 80},
              {"操作内容", 160}, {"人员姓名", 80}, {"所属科室", 100}, {"操作时间", 120}};
    default:
      return group == 4 && item >= 0 && item <= 4 ? kPatientColumns : Columns{};
  }
}

// SetUpStatisticsItem and OnStatisticsButtonClicked ask this only for a choice that has no grid
// columns.
bool isChart(int group, int item) { return group == 2 && item >= 2 && item <= 5; }

}  // namespace

// Writes up to 15 significant digits and never an exponent. 'g' would write 0.00001234 as
// 1.234e-05; here the exponent -5 gives 14 + 5 = 19 decimals, and dropping the trailing zeros
// leaves 0.00001234. 1e20 gets 0 decimals and all 21 of its digits.
QString FormatStatisticsNumber(double v) {
  // Infinity and NaN keep Qt's text, because log10 gives them no usable exponent.
  if (!std::isfinite(v)) return QString::number(v);
  const QString text = QString::number(v, 'g', 15);
  // Zero never reaches log10, because 'g' writes it as 0.
  if (!text.contains(QLatin1Char('e'))) return text;
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  QString s = QString::number(v, 'f', std::max(0, 14 - exponent));
  // Zeros are trimmed only behind a decimal point, so a whole number keeps its zeros.
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  return s;
}

namespace {

// A cell as read: text as it stands, numbers in full.
QString cellText(const QVariant& v) {
  // A double read from SQLite is written in full rather than in QVariant's shorter form. NULL,
  // such as a SUM over no readable fee, shows as an empty cell.
  if (v.typeId() == QMetaType::Double) return FormatStatisticsNumber(v.toDouble());
  return v.isNull() ? QString("") : v.toString();
}
QString cellText(const wb::Query& q, const QString& column) { return cellText(q.value(column)); }

// A date in a range is a readable one: an impossible day or hour shaped like
// the stored form is in no range, as no other reader reads it either.
QString inRange(const char* column) {
  // Each use adds two placeholders. A query therefore binds start and end once for every kInRange
  // or kDischargedInRange it contains, in the order they appear.
  const QString c = QString::fromUtf8(column);
  return QStringLiteral("(%1 between ? and ? and %2)").arg(c, wb::readableIsoDateSql(c));
}
const QString kInRange = inRange("日期部分");
const QString kDischargedInRange = inRange("出院日期");
// 费用 where it is a number: a text that an older file or another tool left
// in the column is never added (SQLite would add the number it starts with).
const QString kCost =
    QStringLiteral("(CASE WHEN typeof(费用) IN ('integer','real') THEN 费用 END)");
// A SUM column that counts a group's rows in one state, named by alias so the cells can read it:
// countOf("在院", "ZY") counts the 在院 rows as ZY.
QString countOf(const char* state, const char* alias) {
  return QStringLiteral("SUM(CASE WHEN ZT='%1' THEN 1 ELSE 0 END) AS %2")
      .arg(QString::fromUtf8(state), QString::fromUtf8(alias));
}
// Admitted stay in whole days from the admission day to the discharge day.
const QString kStayDays =
    QStringLiteral("(CASE WHEN ") + wb::readableIsoDateSql(QStringLiteral("日期部分")) +
    QStringLiteral(" THEN julianday(date(出院日期)) - julianday(date(日期部分)) END)");
// The number and the unit of 年龄 ("30岁", "5月", "3天", "12小时").
const QString kAgeNumber = wb::numberSql(QStringLiteral("substr(年龄, 1, length(年龄) - 1)"));
// True when the age's last character is 岁. An age in any other unit, such as 5月, is counted as
// under ten in the age chart, whatever its number.
const QString kAgeInYears = QStringLiteral("substr(年龄, -1, 1) = '岁'");

}  // namespace

// Whole days for text comparison. With a start of 2013-03-05 00:00:00 and an end of 2013-03-06
// 23:59:59, a time of 2013-03-06 18:30:00 falls between them. Month and day are zero-padded so the
// texts sort as the dates do.
QString FormatDayStart(const QDate& day) {
  return QStringLiteral("%1-%2-%3 00:00:00")
      .arg(day.year())
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString FormatDayEnd(const QDate& day) {
  return QStringLiteral("%1-%2-%3 23:59:59")
      .arg(day.year())
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Rounds half away from zero on the magnitude, and the tiny amount added lifts a value stored just
// below a half. 2.675 is held as 2.67499999…, yet it gives 2.68, and -2.675 gives -2.68.
QString FormatTwoDecimals(double value) {
  const double magnitude = std::fabs(value) + 0.000000000001;
  const double rounded = std::floor(magnitude * 100 + 0.5) / 100;
  return QString::number(value < 0 ? -rounded : rounded, 'f', 2);
}

StatisticsWindow::StatisticsWindow(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("StatisticsWindow"));
  resize(848, 500);
  // Each widget gets its designed place and is registered in units_ under its object name.
  // layoutFor and unit() find widgets only by these names.
  auto add = [this](QWidget* w, const char* name, const QRect& r) {
    w->setObjectName(QString::fromUtf8(name));
    w->setGeometry(r);
    units_.insert(w->objectName(), w);
    return w;
  };
  auto* border = static_cast<QFrame*>(add(new QFrame(this), "统计外形框", QRect(1, 1, 807, 410)));
  border->setFrameShape(QFrame::Box);
  auto* bar = static_cast<QFrame*>(add(new QFrame(this), "图片框1", QRect(1, 1, 782, 48)));
  bar->setAutoFillBackground(true);
  bar->setStyleSheet(QStringLiteral("background-color: rgb(214, 230, 244)"));
  menu_ = static_cast<QToolBox*>(add(new QToolBox(this), "卷帘式菜单1", QRect(1, 50, 182, 352)));
  // Each list's click handler captures its group and its list, so a click reports both. This is
  // the only path from the menu to chooseStatistic.
  for (int g = 0; g < 5; ++g) {
    auto* list = new QListWidget(menu_);
    list->setObjectName(QStringLiteral("卷帘组%1").arg(g));
    // Rows a hand can hit, not packed edge to edge.
    list->setSpacing(3);
    for (const char* caption : StatisticCaptions()[g]) list->addItem(QString::fromUtf8(caption));
    connect(list, &QListWidget::itemClicked, this,
            [this, g, list](QListWidgetItem* it) { chooseStatistic(g, list->row(it)); });
    menu_->addItem(list, QString::fromUtf8(kGroups[g]));
  }
  // The grid frame and the chart frame share the same corner; SetUpStatisticsItem shows one and
  // hides the other.
  auto* gridFrame =
      static_cast<QFrame*>(add(new QFrame(this), "人数外形框", QRect(183, 50, 504, 200)));
  gridFrame->setFrameShape(QFrame::Box);
  // The captions stay in view above a long result.
  grid_ = static_cast<wb::GridUnit*>(add(new wb::GridUnit(gridFrame, wb::GridUnit::HeaderAsCaption),
                                         "统计表格", QRect(1, 1, 335, 151)));
  grid_->setGridEditable(false);
  auto* chartFrame =
      static_cast<QFrame*>(add(new QFrame(this), "图表外形框", QRect(183, 50, 424, 280)));
  chartFrame->setFrameShape(QFrame::Box);
  chart_ = static_cast<wb::BarChart*>(
      add(new wb::BarChart(chartFrame), "统计柱状图", QRect(2, 2, 414, 269)));

  const QFont kai(QStringLiteral("楷体_GB2312"));
  const QFont song(QStringLiteral("宋体"));
  auto label = [&](const char* name, const char* text, const QRect& r) {
    auto* l = static_cast<QLabel*>(add(new QLabel(QString::fromUtf8(text), this), name, r));
    l->setFont(kai);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  };
  label("起始时间标签", "起始时间", QRect(180, 17, 80, 24));
  start_ = static_cast<QDateEdit*>(add(new QDateEdit(this), "起始日期框", QRect(266, 17, 160, 24)));
  label("终止时间标签", "终止时间", QRect(432, 16, 80, 24));
  end_ = static_cast<QDateEdit*>(add(new QDateEdit(this), "终止日期框", QRect(520, 16, 160, 24)));
  for (QDateEdit* d : {start_, end_}) {
    d->setFont(song);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Both boxes start at today, so the first run covers one day.
    d->setDate(wb::clock::now().date());
  }
  label("检索标签", "姓名检索", QRect(8, 16, 80, 24));
  name_ = static_cast<QLineEdit*>(add(new QLineEdit(this), "编辑框1", QRect(94, 17, 64, 24)));
  name_->setFont(song);
  auto* run = static_cast<QPushButton*>(
      add(new QPushButton(QStringLiteral("统计"), this), "统计按钮", QRect(686, 17, 50, 24)));
  auto* exit = static_cast<QPushButton*>(
      add(new QPushButton(QStringLiteral("退出"), this), "退出按钮", QRect(736, 16, 50, 24)));
  connect(run, &QPushButton::clicked, this, &StatisticsWindow::OnStatisticsButtonClicked);
  connect(exit, &QPushButton::clicked, this,
          &StatisticsWindow::OnStatisticsWindowExitButtonClicked);
  // This runs last, once every unit exists, because it looks units up by name and hides some of
  // them.
  OnStatisticsWindowCreated();
}

// The page opens on the first item of 医生统计, with its header ready before any run.
void StatisticsWindow::OnStatisticsWindowCreated() {
  EmbedInSettingsFrame(this);
  unit(QStringLiteral("编辑框1"))->hide();
  unit(QStringLiteral("检索标签"))->hide();
  menu_->setCurrentIndex(0);
  group_ = 0;
  item_ = 0;
  markChosenStatistic();
  SetUpStatisticsItem(0, 0);
}

// The menu shows the one statistic that 统计 runs: its item is highlighted,
// and no item of another group keeps an earlier highlight.
void StatisticsWindow::markChosenStatistic() {
  for (int g = 0; g < menu_->count(); ++g) {
    auto* list = qobject_cast<QListWidget*>(menu_->widget(g));
    if (!list) continue;
    // While the list's signals are blocked, setting its selection from code emits no signals.
    const QSignalBlocker quiet(list);
    if (g == group_) {
      list->setCurrentRow(item_);
    } else {
      list->clearSelection();
      // Row -1 leaves no current row, so a group that was left shows nothing as chosen.
      list->setCurrentRow(-1);
    }
  }
}

// Places the units for a given client size: the menu and frames stretch, and the inputs keep a
// fixed distance from the right edge. At the construction width of 848, f is 846, so 统计 sits at
// 666 and 退出 at 746. The grid's and chart's rects are relative to their frame.
wb::UnitRects StatisticsWindow::layoutFor(QSize client) {
  const int w = client.width(), h = client.height();
  const int f = w - 2, g = h - 2;
  wb::UnitRects r;
  r.insert(QStringLiteral("统计外形框"), QRect(1, 1, f, g));
  r.insert(QStringLiteral("卷帘式菜单1"), QRect(1, 50, 182, g - 50 - 1));
  r.insert(QStringLiteral("图片框1"), QRect(1, 1, f - 2, 48));
  const QRect frame(183, 50, f - 184, g - 51);
  r.insert(QStringLiteral("人数外形框"), frame);
  r.insert(QStringLiteral("图表外形框"), frame);
  r.insert(QStringLiteral("统计柱状图"), QRect(2, 2, frame.width() - 4, frame.height() - 4));
  r.insert(QStringLiteral("退出按钮"), QRect(f - 100, 16, 50, 24));
  r.insert(QStringLiteral("统计按钮"), QRect(f - 180, 17, 50, 24));
  r.insert(QStringLiteral("终止日期框"), QRect(f - 360, 16, 160, 24));
  r.insert(QStringLiteral("终止时间标签"), QRect(f - 445, 16, 80, 24));
  r.insert(QStringLiteral("起始日期框"), QRect(f - 610, 17, 160, 24));
  r.insert(QStringLiteral("起始时间标签"), QRect(f - 695, 17, 80, 24));
  // The name field and its label share the date inputs' space; only one of the two groups is
  // visible at a time.
  r.insert(QStringLiteral("编辑框1"), QRect(f - 320, 17, 64, 24));
  r.insert(QStringLiteral("检索标签"), QRect(f - 405, 16, 80, 24));
  r.insert(QStringLiteral("统计表格"), QRect(1, 1, frame.width() - 2, frame.height() - 2));
  return r;
}

void StatisticsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  OnStatisticsWindowResized();
}

void StatisticsWindow::OnStatisticsWindowResized() {
  // Only units registered in units_ are moved; a rect whose name is not registered is skipped.
  const wb::UnitRects rects = layoutFor(size());
  // A narrow window puts the inputs at negative left positions: no minimum.
  for (auto it = rects.cbegin(); it != rects.cend(); ++it)
    if (QWidget* w = units_.value(it.key()))
      w->setGeometry(QRect(it->x(), it->y(), qMax(0, it->width()), qMax(0, it->height())));
}

// Shows or hides the two date boxes together with their labels.
void StatisticsWindow::showDateRange(bool shown) {
  for (const char* name : {"起始时间标签", "终止时间标签", "起始日期框", "终止日期框"})
    unit(QString::fromUtf8(name))->setVisible(shown);
}

void StatisticsWindow::chooseStatistic(int group, int item) {
  // An index from outside the menu is ignored, so group_ and item_ always name an existing item.
  if (group < 0 || group >= 5 || item < 0 ||
      item >= static_cast<int>(StatisticCaptions()[group].size()))
    return;
  group_ = group;
  item_ = item;
  // The tool box page is switched only when the group's page is not already current.
  if (menu_->currentIndex() != group) menu_->setCurrentIndex(group);
  markChosenStatistic();
  SetUpStatisticsItem(group, item);
}

// Resets the page first (search hidden, dates shown, grid frame visible), then sets up the chosen
// item's own header or chart.
void StatisticsWindow::SetUpStatisticsItem(int group, int item) {
  unit(QStringLiteral("检索标签"))->hide();
  name_->hide();
  showDateRange(true);
  // The name field lies over the end date box. Raising whichever of the two is in use keeps it on
  // top.
  end_->raise();
  unit(QStringLiteral("图表外形框"))->hide();
  unit(QStringLiteral("人数外形框"))->show();

  const Columns columns = gridColumns(group, item);
  if (!columns.empty()) {
    // Row 0 is the header, shown as the grid's caption, so cutting the grid to one row removes any
    // earlier result.
    grid_->setRowCount(1);
    grid_->setColumnCount(static_cast<int>(columns.size()));
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
      grid_->SetGridCell(0, c, QString::fromUtf8(columns[c].header));
      grid_->setColumnWidth(c, columns[c].width);
    }
    const int last = grid_->columnCount() - 1;
    grid_->SetGridRangeAlignment(0, 0, 0, last, Qt::AlignHCenter);
    grid_->SetGridRangeTextColor(0, 0, 0, last, QColor(5, 70, 82));
    grid_->SetGridRangeFont(0, 0, 0, last, true, 14);
    // The patient lists' headers wrap, because some of their columns are narrower than their
    // captions.
    if (group == 4) grid_->SetGridRangeWordWrap(0, 0, 0, last);
    // The patient search filters by name, not by dates, so the name field takes the date inputs'
    // place.
    if (group == 4 && item == 4) {
      unit(QStringLiteral("检索标签"))->show();
      name_->show();
      name_->raise();
      showDateRange(false);
    }
    return;
  }
  if (!isChart(group, item)) return;
  unit(QStringLiteral("图表外形框"))->show();
  unit(QStringLiteral("人数外形框"))->hide();
  static const char* const titles[4] = {"各科室在院病人数量比较表", "各科室总收入比较表",
                                        "全院患者性别构成比较表", "科室患者年龄构成比较表"};
  // Chart items are 2 to 5 of group 2, so item - 2 indexes the titles.
  chart_->setChartTitle(QString::fromUtf8(titles[item - 2]));
  // Only the sex chart has two series, men and women; every other chart has one unnamed series.
  chart_->setSeriesCount(item == 4 ? 2 : 1);
  chart_->setCurrentSeries(0);
  if (item == 4) {
    chart_->setSeriesColor(QColor(0, 0, 255));
    chart_->setSeriesName(QStringLiteral("男性"));
    chart_->setCurrentSeries(1);
    chart_->setSeriesColor(QColor(0, 255, 0));
    chart_->setSeriesName(QStringLiteral("女性"));
  } else {
    chart_->setSeriesColor(QColor(0, 255, 0));
    chart_->setSeriesName(QString());
  }
  chart_->setShowLegend(item == 4);
  chart_->setCategoryAxisTitle(item == 5 ? QStringLiteral("岁") : QStringLiteral("科室"));
  // 各科室病人比 binds no dates in runChartStatistic, so the range is hidden for it.
  if (item == 2) showDateRange(false);
  // One empty category until 统计 is pressed: no bar of an earlier result
  // stays, in any series.
  chart_->setCategoryCount(1);
  chart_->setCurrentCategory(0);
  chart_->setCategoryLabel(QString(""));
  // Walking the series downwards leaves series 0 current when the loop ends.
  for (int k = chart_->seriesCount() - 1; k >= 0; --k) {
    chart_->setCurrentSeries(k);
    chart_->setValue(0);
  }
}

// Gives the main window its toolbar and menu back and puts the shared frame away; the window
// itself is not deleted here.
void StatisticsWindow::OnStatisticsWindowExitButtonClicked() {
  MainWindow* w = mainWindow();
  if (!w) return;
  w->unit(QStringLiteral("主页工具条"))->setEnabled(true);
  w->menuFrame()->setEnabled(true);
  w->settingsFrame()->hide();
  w->settingsFrame()->lower();
}

void StatisticsWindow::OnStatisticsButtonClicked() {
  if (!app().rightStatisticsQuery) return;
  const int g = group_, i = item_;
  // Start of the first day and end of the last, so both chosen days are included.
  const QString start = FormatDayStart(start_->date());
  const QString end = FormatDayEnd(end_->date());
  if (g == 4) {
    if (!db_.open(app().mainDatabasePath())) return;
    const AppState& s = app();
    // A patient is listed when admitted in the range, discharged in the range, or not yet
    // discharged. This binds four values, two for each range.
    const QString recent = QStringLiteral("(") + kInRange + QStringLiteral(" or ") +
                           kDischargedInRange + QStringLiteral(" or 出院日期 is NULL)");
    PatientRowsSource rows;
    // Each state's rows are read on their own (the view's ZT is the state).
    for (int state = 0; state < static_cast<int>(PatientRowsSource::states().size()); ++state) {
      QString condition;
      QVariantList v;
      switch (i) {
        case 0:
          condition = recent + QStringLiteral(" and 主管医生=? and 科室=?");
          // The current user as 主管医生, within the current department.
          v = {start, end, start, end, s.currentUserName, s.currentDepartment};
          break;
        case 1:
        case 3:
          condition = recent + QStringLiteral(" and 科室=?");
          v = {start, end, start, end, s.currentDepartment};
          break;
        case 2:
          // The state's own name is bound to the second ?. In the 待结 pass that test is true, so
          // every pending patient of the department is listed whatever the dates; in the other
          // passes only a discharge in the range lists a patient.
          condition =
              QStringLiteral("(") + kDischargedInRange + QStringLiteral(" or ?='待结') and 科室=?");
          v = {start, end, PatientRowsSource::states()[static_cast<size_t>(state)],
               s.currentDepartment};
          break;
        case 4:
          // The typed text matches as it stands: a % or _ in it is no wildcard.
          if (!name_->text().isEmpty()) {
            condition = QStringLiteral("姓名检索 like ? escape '\\'");
            v = {QStringLiteral("%") + wb::likeEscaped(wb::asciiForms(name_->text())) +
                 QStringLiteral("%")};
          }
          break;
        default:
          break;
      }
      // An empty condition, which comes from a search with no name typed, stops the loop before
      // any state is read, so the list shows no rows rather than every patient.
      if (condition.isEmpty()) break;
      // A list that cannot be read whole shows no rows, as a failed query does.
      if (!rows.append(db_, state, condition, v)) {
        rows = PatientRowsSource();
        break;
      }
    }
    // The row source now holds its own copy of the rows, so the file can be closed before the list
    // is shown.
    db_.close();
    FillPatientStatisticsRows(std::move(rows));
    return;
  }
  if (isChart(g, i)) {
    runChartStatistic(i, start, end);
    return;
  }
  // Any other choice without grid columns runs nothing.
  if (!gridColumns(g, i).empty()) runGridStatistic(g, i, start, end);
}

// Each case sets the SQL, its bound values in placeholder order, and how a result row fills cells
// 1 onwards. The shared code at the end runs the query and fills the grid.
void StatisticsWindow::runGridStatistic(int g, int i, const QString& start, const QString& end) {
  const AppState& s = app();
  // Uses twoRanges: the admission range first, then the discharge range.
  const QString recent = QStringLiteral(" where (") + kInRange + QStringLiteral(") or (") +
                         kDischargedInRange + QStringLiteral(") or (出院日期 is NULL)");
  // Uses range once, for the discharge date; ZT must also be 出院.
  const QString dischargedOnly =
      QStringLiteral(" where ") + kDischargedInRange + QStringLiteral(" and ZT='出院'");
  const QVariantList range{start, end};
  const QVariantList twoRanges{start, end, start, end};
  QString sql;
  QVariantList v;
  // Cells 1 onwards of a result row.
  std::function<void(QStringList&, const wb::Query&)> cells;
  // Data columns with an alignment of their own.
  std::vector<std::pair<int, Qt::Alignment>> aligned;
  // Reads a column as a number; NULL reads as 0.
  auto num = [](const wb::Query& q, const char* column) {
    return q.value(QString::fromUtf8(column)).toDouble();
  };
  auto txt = [](const wb::Query& q, const char* column) {
    return cellText(q, QString::fromUtf8(column));
  };

  switch (g * 10 + i) {
    case 0:
    case 1:
      // The first item shows the 在院 and 待结 counts and the total of all three states, so 4, 2 and 7
      // 出院 give 13. The second shows 在院 plus 待结.
      sql = QStringLiteral("SELECT 主管医生,科室,") + countOf("在院", "ZY") + "," +
            countOf("待结", "DJ") + "," + countOf("出院", "CY") + QStringLiteral(" FROM 病人查询") +
            recent +
            QStringLiteral(
                " GROUP BY 主管医生, 科室 ORDER BY 主管医生 COLLATE pinyin, 科室 COLLATE pinyin");
      v = twoRanges;
      cells = [=](QStringList& row, const wb::Query& q) {
        row[1] = txt(q, "科室");
        row[2] = txt(q, "主管医生");
        if (i == 0) {
          row[3] = txt(q, "ZY");
          row[4] = txt(q, "DJ");
          row[5] = FormatStatisticsNumber(num(q, "ZY") + num(q, "DJ") + num(q, "CY"));
        } else {
          row[3] = FormatStatisticsNumber(num(q, "ZY") + num(q, "DJ"));
        }
      };
      break;
    case 2:
      // Only rows discharged in the range are grouped, and of those only the ones whose ZT is 出院
      // are counted.
      sql = QStringLiteral("SELECT 主管医生,科室,") + countOf("出院", "CY") +
            QStringLiteral(" FROM 病人查询 where ") + kDischargedInRange +
            QStringLiteral(
                " GROUP BY 主管医生, 科室 ORDER BY 主管医生 COLLATE pinyin, 科室 COLLATE pinyin");
      v = range;
      cells = [=](QStringList& row, const wb::Query& q) {
        row[1] = txt(q, "科室");
        row[2] = txt(q, "主管医生");
        row[3] = txt(q, "CY");
      };
      break;
    case 10:
      sql = QStringLiteral("SELECT 科室,") + countOf("在院", "ZY") + "," + countOf("待结", "DJ") +
            "," + countOf("出院", "CY") + QStringLiteral(" FROM 病人查询") + recent +
            QStringLiteral(" GROUP BY 科室 ORDER BY 科室 COLLATE pinyin");
      v = twoRanges;
      cells = [=](QStringList& row, const wb::Query& q) {
        row[1] = txt(q, "科室");
        row[2] = txt(q, "ZY");
        row[3] = txt(q, "DJ");
        row[4] = FormatStatisticsNumber(num(q, "ZY") + num(q, "DJ") + num(q, "CY"));
      };
      break;
    case 11:
      // There is no WHERE, so every department in the view is listed, with zeros where nobody came
      // or left in the range. 差值 is admissions minus discharges: 12 and 9 give 3.
      sql = QStringLiteral("SELECT 科室,SUM(CASE WHEN ") + kInRange +
            QStringLiteral(" THEN 1 ELSE 0 END) AS ZY,SUM(CASE WHEN ZT='出院' and ") +
            kDischargedInRange +
            QStringLiteral(
                " THEN 1 ELSE 0 END) AS CYRS FROM 病人查询 GROUP BY 科室 ORDER BY 科室 COLLATE "
                "pinyin");
      v = twoRanges;
      cells = [=](QStringList& row, const wb::Query& q) {
        row[1] = txt(q, "科室");
        row[2] = txt(q, "ZY");
        row[3] = txt(q, "CYRS");
        row[4] = FormatStatisticsNumber(num(q, "ZY") - num(q, "CYRS"));
      };
      break;
    case 12:
      // A department none of whose fees read sums to NULL, which cellText shows as an empty cell.
      sql = QStringLiteral("SELECT 科室,SUM") + kCost + QStringLiteral(" AS FY FROM 病人查询") +
            dischargedOnly + QStringLiteral(" GROUP BY 科室 ORDER BY 科室 COLLATE pinyin");
      v = range;
      aligned = {{2, Qt::AlignRight}};
      cells = [=](QStringList& row, const wb::Query& q) {
        row[1] = txt(q, "科室");
        row[2] = txt(q, "FY");
      };
      break;
    case 13:
      // The patients counted are those the average covers: a stay without
      // a readable start is in neither.
      sql = QStringLiteral("SELECT 科室,count") + kStayDays + QStringLiteral(" AS CY,avg") +
            kStayDays + QStringLiteral(" AS PJTS FROM 病人查询") + dischargedOnly +
            QStringLiteral(" GROUP BY 科室 ORDER BY 科室 COLLATE pinyin");
      v = range;
      cells = [=](QStringList& row, const wb::Query& q) {
        row[1] = txt(q, "科室");
        row[2] = txt(q, "CY");
        row[3] = txt(q, "PJTS");
      };
      break;
    case 14: {
      // The grouping includes 床位, so a department that appears with two bed counts in 床位查询 gives
      // two rows.
      sql = QStringLiteral("SELECT 科室,床位,sum") + kStayDays +
            QStringLiteral(" AS TS FROM 床位查询") + dischargedOnly +
            QStringLiteral(" GROUP BY 科室,床位 ORDER BY 科室 COLLATE pinyin, 床位");
      v = range;
      // Taken from the date boxes when 统计 is pressed and copied into the lambda. 2013-03-01 to
      // 2013-03-30 gives 29, i.e. 30 days; with 10 beds the divisor is 300, and 240 bed-days show
      // as 80.00%.
      const double days = start_->date().daysTo(end_->date());
      cells = [=](QStringList& row, const wb::Query& q) {
        row[1] = txt(q, "科室");
        const double beds = wb::toNumber(txt(q, "床位"));
        // A bed count that is missing, zero, negative or unreadable asks for the beds to be
        // entered, and the rate shows as 0.
        if (!(beds > 0.0000001)) {
          row[2] = QStringLiteral("请维护床位数");
          row[3] = QStringLiteral("0");
          return;
        }
        row[2] = txt(q, "床位");
        const double stay = num(q, "TS");
        // The range's days count both ends: one day is d = 0.
        const double divisor = beds * (days + 1);
        // A range that ends before it starts would divide by zero or less.
        if (!(stay > 0.0000001) || !(divisor > 0)) {
          row[3] = QStringLiteral("0");
          return;
        }
        row[3] = FormatTwoDecimals(100 * stay / divisor) + QStringLiteral("%");
      };
      break;
    }
    case 15:
      // Count, sum and average cover the same patients: those whose fee reads.
      sql = QStringLiteral("SELECT 科室,count") + kCost + QStringLiteral(" AS CY,SUM") + kCost +
            QStringLiteral(" AS ZFY,avg") + kCost + QStringLiteral(" AS PJFY FROM 病人查询") +
            dischargedOnly + QStringLiteral(" GROUP BY 科室 ORDER BY 科室 COLLATE pinyin");
      v = range;
      aligned = {{3, Qt::AlignRight}, {4, Qt::AlignRight}};
      cells = [=](QStringList& row, const wb::Query& q) {
        row[1] = txt(q, "科室");
        row[2] = txt(q, "CY");
        row[3] = txt(q, "ZFY");
        // An average over no readable fee is NULL, which num reads as 0, so it shows 0.00.
        row[4] = FormatTwoDecimals(num(q, "PJFY"));
      };
      break;
    case 20:
      // Only the current department's admissions in the range are counted. The most frequent
      // diagnoses come first, and ties are ordered by pinyin.
      sql =
          QStringLiteral("SELECT 诊断,count(ZT) AS SL,SUM") + kCost +
          QStringLiteral(" AS ZFY FROM 病人查询 where ") + kInRange +
          QStringLiteral(" and 科室=? GROUP BY 诊断 ORDER BY count(ZT) DESC, 诊断 COLLATE pinyin");
      v = {start, end, s.currentDepartment};
      aligned = {{1, Qt::AlignLeft}, {3, Qt::AlignRight}};
      cells = [=](QStringList& row, const wb::Query& q) {
        row[1] = txt(q, "诊断");
        row[2] = txt(q, "SL");
        row[3] = txt(q, "ZFY");
      };
      break;
    case 21:
      sql = QStringLiteral("SELECT 科室,诊断,count(ZT) AS SL,SUM") + kCost +
            QStringLiteral(" AS ZFY FROM 病人查询 where ") + kInRange +
            QStringLiteral(
                " GROUP BY 科室,诊断 ORDER BY 科室 COLLATE pinyin, count(ZT) DESC, 诊断 COLLATE "
                "pinyin");
      v = range;
      aligned = {{2, Qt::AlignLeft}, {4, Qt::AlignRight}};
      cells = [=](QStringList& row, const wb::Query& q) {
        row[1] = txt(q, "科室");
        row[2] = txt(q, "诊断");
        row[3] = txt(q, "SL");
        row[4] = txt(q, "ZFY");
      };
      break;
    case 30:
    case 31: {
      // A year of the log may be millions of rows: the grid reads them as it shows them.
      const auto kind = i == 0 ? LogRowsSource::SettingsEntries : LogRowsSource::RecordEntries;
      // db_ is used only to read the IDs and is closed again; the LogRowsSource opens the file at
      // its own path when the grid first asks for rows.
      if (!db_.open(s.mainDatabasePath())) return;
      std::vector<qint64> ids;
      LogRowsSource::readIds(db_, kind, start, end, &ids);
      db_.close();
      // The left-aligned column is 操作内容: index 2 for settings entries and 4 for record entries.
      alignColumns({{i == 0 ? 2 : 4, Qt::AlignLeft}});
      grid_->setRowSource(
          std::make_unique<LogRowsSource>(s.mainDatabasePath(), kind, std::move(ids)));
      fitColumns();
      return;
    }
    default:
      return;
  }
  // The shared end of every case that did not return above.
  if (!db_.open(s.mainDatabasePath())) return;
  QList<QStringList> rows;
  {
    // The query lives in this block, so it is destroyed before db_.close() runs.
    wb::Query q = db_.query(sql, v);
    const int columns = grid_->columnCount();
    while (q.next()) {
      // A row of empty cells as wide as the header. The cells function fills positions 1 onwards,
      // and each row is numbered from 1.
      QStringList row(columns);
      row[0] = QString::number(rows.size() + 1);
      cells(row, q);
      rows << row;
    }
  }
  db_.close();
  // Cuts the grid back to its header row before the new rows go in.
  grid_->setRowCount(1);
  alignColumns(aligned);
  grid_->AppendGridRows(rows);
  fitColumns();
}

// Widens each column to what its cells usually need, but never below its listed width. It uses
// group_ and item_, the choice that produced the result.
void StatisticsWindow::fitColumns() {
  const Columns columns = gridColumns(group_, item_);
  for (int c = 0; c < grid_->columnCount() && c < static_cast<int>(columns.size()); ++c)
    grid_->setColumnWidth(c, std::max(columns[c].width, grid_->usualContentWidth(c)));
}

// Every column is reset first, so an earlier statistic's alignment never carries over to this one.
void StatisticsWindow::alignColumns(const std::vector<std::pair<int, Qt::Alignment>>& aligned) {
  for (int c = 0; c < grid_->columnCount(); ++c) grid_->SetGridColumnAlignment(c, {});
  for (const auto& [column, alignment] : aligned) grid_->SetGridColumnAlignment(column, alignment);
}

void StatisticsWindow::FillPatientStatisticsRows(PatientRowsSource rows) {
  grid_->setRowCount(1);
  alignColumns({{5, Qt::AlignLeft}, {7, Qt::AlignLeft}});
  // The grid reads the packed rows through the row source as it shows them, instead of receiving
  // all the cells at once.
  grid_->setRowSource(std::make_unique<PatientRowsSource>(std::move(rows)));
  fitColumns();
}

void StatisticsWindow::runChartStatistic(int i, const QString& start, const QString& end) {
  const AppState& s = app();
  QString sql;
  QVariantList v;
  QStringList valueColumns;
  switch (i) {
    // Counts the rows of 科室查询 per department, with no date range bound.
    case 2:
      sql = QStringLiteral(
          "SELECT 科室,count(科室) AS SL FROM 科室查询 GROUP BY 科室 order by 科室 COLLATE pinyin");
      valueColumns = {QStringLiteral("SL")};
      break;
    case 3:
      // ELSE 0 makes every department a bar, at 0 when nothing in the range has a readable fee.
      sql = QStringLiteral("SELECT 科室,SUM(CASE WHEN ") + kInRange + QStringLiteral(" THEN ") +
            kCost +
            QStringLiteral(
                " ELSE 0 END) AS FY FROM 结构查询 GROUP BY 科室 order by 科室 COLLATE pinyin");
      v = {start, end};
      valueColumns = {QStringLiteral("FY")};
      break;
    case 4:
      // Binds the range twice: once for the men's count, once for the women's.
      sql = QStringLiteral("SELECT 科室,SUM(CASE WHEN 性别='男' and ") + kInRange +
            QStringLiteral(" THEN 1 ELSE 0 END) AS NX,SUM(CASE WHEN 性别='女' and ") + kInRange +
            QStringLiteral(
                " THEN 1 ELSE 0 END) AS NVX FROM 结构查询 GROUP BY 科室 order by 科室 COLLATE "
                "pinyin");
      v = {start, end, start, end};
      valueColumns = {QStringLiteral("NX"), QStringLiteral("NVX")};
      break;
    case 5: {
      // Each patient's age is read once, into rows of their own: the seven
      // bands would otherwise read it (and the view's row) seven times over.
      const QString n = QStringLiteral("n"), years = QStringLiteral("y");
      auto bucket = [&](const QString& cond, const char* alias) {
        return QStringLiteral("SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS %2")
            .arg(cond, QString::fromUtf8(alias));
      };
      // A band's low end is included and its high end excluded, so 30岁 falls in 30-40岁 and 60岁 in
      // ≥60岁.
      auto band = [&](int low, int high) {
        return QStringLiteral("(%1 >= %2 and %1 < %3) and %4").arg(n).arg(low).arg(high).arg(years);
      };
      sql = QStringLiteral("WITH ages AS MATERIALIZED (SELECT 科室, ") + kAgeNumber +
            QStringLiteral(" AS n, ") + kAgeInYears + QStringLiteral(" AS y FROM 病人查询 where ") +
            kInRange + QStringLiteral(" and 科室=?) SELECT 科室,") +
            bucket(n + QStringLiteral(" < 10 OR NOT ") + years, "DY") + "," +
            bucket(band(10, 20), "DE") + "," + bucket(band(20, 30), "DS") + "," +
            bucket(band(30, 40), "DSI") + "," + bucket(band(40, 50), "DW") + "," +
            bucket(band(50, 60), "DL") + "," +
            bucket(n + QStringLiteral(" >= 60 and ") + years, "DQ") +
            QStringLiteral(" FROM ages GROUP BY 科室");
      // The department fills the placeholder that comes after the range inside the WITH clause.
      v = {start, end, s.currentDepartment};
      valueColumns = {QStringLiteral("DY"),  QStringLiteral("DE"), QStringLiteral("DS"),
                      QStringLiteral("DSI"), QStringLiteral("DW"), QStringLiteral("DL"),
                      QStringLiteral("DQ")};
      break;
    }
    default:
      return;
  }
  if (!db_.open(s.mainDatabasePath())) return;
  struct Row {
    QString label;
    QVector<double> values;
  };
  QVector<Row> rows;
  {
    wb::Query q = db_.query(sql, v);
    while (q.next()) {
      Row row{q.text(QStringLiteral("科室")), {}};
      // Each value column is read as text and then converted to a number.
      for (const QString& c : valueColumns) row.values << wb::toNumber(q.text(c));
      rows << row;
    }
  }
  db_.close();

  // First pass: the largest value, an integer.
  qint64 m = 0;
  // m grows only when a value exceeds it by more than 1e-7, and it takes the value's whole part,
  // capped at 1e15: values 3.5 and 7.9 give 7. Negative values leave it at 0.
  for (const Row& row : rows)
    for (double value : row.values)
      if (value - static_cast<double>(m) > 0.0000001)
        m = static_cast<qint64>(std::min(value, 1e15));

  // The age query covers only the current department, so it returns at most one row. Its seven
  // values fill the seven fixed categories of series 0, or zeros when no row was read.
  if (i == 5) {
    static const char* const labels[7] = {"<10岁",   "10-20岁", "20-30岁", "30-40岁",
                                          "40-50岁", "50-60岁", "≥60岁"};
    chart_->setCategoryCount(7);
    for (int c = 0; c < 7; ++c) {
      chart_->setCurrentCategory(c);
      chart_->setCategoryLabel(QString::fromUtf8(labels[c]));
    }
    chart_->setValueAxisMaximum(static_cast<double>(wb::ValueAxisTop(m, true)));
    chart_->setCurrentSeries(0);
    for (int c = 0; c < 7; ++c) {
      chart_->setCurrentCategory(c);
      chart_->setValue(rows.isEmpty() ? 0 : rows.first().values.value(c));
    }
    return;
  }
  // One category per department row.
  chart_->setCategoryCount(static_cast<int>(rows.size()));
  chart_->setValueAxisMaximum(static_cast<double>(wb::ValueAxisTop(m, false)));
  if (rows.isEmpty()) {
    // The one category left shows nothing.
    chart_->setCurrentCategory(0);
    chart_->setCategoryLabel(QString(""));
    for (int k = 0; k < chart_->seriesCount(); ++k) {
      chart_->setCurrentSeries(k);
      chart_->setValue(0);
    }
    chart_->setCurrentSeries(0);
    return;
  }
  // At most kMaxCount departments are drawn.
  for (int c = 0; c < rows.size() && c < wb::BarChart::kMaxCount; ++c) {
    chart_->setCurrentCategory(c);
    chart_->setCategoryLabel(rows[c].label);
    if (i == 4) {
      chart_->setCurrentSeries(0);
      chart_->setValue(rows[c].values.value(0));
      chart_->setCurrentSeries(1);
      chart_->setValue(rows[c].values.value(1));
    } else {
      // For 各科室病人比 each bar is the department's count less one, so a count of 5 shows a bar of 4.
      chart_->setValue(i == 2 ? rows[c].values.value(0) - 1 : rows[c].values.value(0));
    }
  }
}

// Opens the statistics page in the main window's shared settings frame; the new window embeds
// itself there when it is created.
void OnStatisticsMenuStatisticDataSelected() {
  MainWindow* w = mainWindow();
  if (!w || !app().rightStatisticsQuery) return;
  // The settings page keeps the frame until it is left: taking it would
  // destroy the settings window with its unsaved edits.
  if (QWidget* settingsBar = w->unit(QStringLiteral("系统设置工具条"));
      settingsBar && settingsBar->isVisible())
    return;
  // Stops here when the record frame may not be left.
  if (!MayLeaveRecordFrame()) return;
  w->unit(QStringLiteral("主页工具条"))->setEnabled(false);
  w->menuFrame()->setEnabled(false);
  w->settingsFrame()->show();
  w->settingsFrame()->raise();
  // The settings window shares the frame: it waits aside, with any edits left
  // unsaved in it, instead of being ended by the statistics taking its place.
  KeepSettingsWindowAside();
  // The main window is the Qt parent that owns the new window; no pointer to it is kept here.
  new StatisticsWindow(w);
}
