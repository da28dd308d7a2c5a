#pragma once
// The statistics page: twenty-two statistics in five groups of a roll-up
// menu, each shown as grid rows or as a bar chart, most over a date range.

#include <QDate>
#include <QSize>
#include <QWidget>

#include <utility>
#include <vector>

#include "platform/db/database.h"
#include "platform/ui/unit_geometry.h"

class PatientRowsSource;
class QDateEdit;
class QLineEdit;
class QToolBox;
namespace wb {
class BarChart;
class GridUnit;
}  // namespace wb

// "2013-03-05 00:00:00" and "2013-03-05 23:59:59": the ends of a day.
QString FormatDayStart(const QDate& day);
QString FormatDayEnd(const QDate& day);
// A number taken to the nearest hundredth, halves away from zero, with two decimals.
QString FormatTwoDecimals(double value);
// A number as a statistic shows it: to the fifteen significant digits that a
// double holds exactly, so a sum of money reads 2237.18 and not
// 2237.1800000000003, with no trailing zeros and never in exponent form.
QString FormatStatisticsNumber(double value);

// The captions of the statistics, by group (医生统计, 科室统计, 特殊统计, 操作日志,
// 患者列表) in the menu's order.
const std::vector<std::vector<const char*>>& StatisticCaptions();

class StatisticsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit StatisticsWindow(QWidget* owner = nullptr);

  wb::GridUnit* grid() const { return grid_; }        // 统计表格
  wb::BarChart* chart() const { return chart_; }      // 统计柱状图
  QDateEdit* startDateBox() const { return start_; }  // 起始日期框
  QDateEdit* endDateBox() const { return end_; }      // 终止日期框
  QLineEdit* nameBox() const { return name_; }        // 编辑框1
  QWidget* unit(const QString& name) const { return units_.value(name); }
  int currentGroup() const { return group_; }
  int currentItem() const { return item_; }

  // The layout rule: unit rectangles for a client size.
  static wb::UnitRects layoutFor(QSize client);

  // What a click on the roll-up menu does: chooses and prepares the statistic.
  void chooseStatistic(int group, int item);
  void SetUpStatisticsItem(int group, int item);
  void OnStatisticsButtonClicked();
  void OnStatisticsWindowExitButtonClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnStatisticsWindowCreated();
  void OnStatisticsWindowResized();
  void runGridStatistic(int group, int item, const QString& start, const QString& end);
  void runChartStatistic(int item, const QString& start, const QString& end);
  void FillPatientStatisticsRows(PatientRowsSource rows);
  // Gives the listed data columns their alignment; the others take the default.
  void alignColumns(const std::vector<std::pair<int, Qt::Alignment>>& aligned);
  // Widens the columns of a result whose usual texts are wider than the
  // column's own width.
  void fitColumns();
  void showDateRange(bool shown);
  void markChosenStatistic();

  wb::Units units_;
  QToolBox* menu_ = nullptr;  // 卷帘式菜单1
  wb::GridUnit* grid_ = nullptr;
  wb::BarChart* chart_ = nullptr;
  QDateEdit* start_ = nullptr;
  QDateEdit* end_ = nullptr;
  QLineEdit* name_ = nullptr;
  int group_ = 0, item_ = 0;
  wb::Database db_;  // 外部数据库1
};

void OnStatisticsMenuStatisticDataSelected();
