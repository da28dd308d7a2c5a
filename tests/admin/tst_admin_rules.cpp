/*
 * Checks the admin window rules that need no database. It checks the bar chart's axis tops, the
 * day-bound and two-decimal text formats, and how the chart clamps its settings. It also checks
 * the rectangles the statistics and settings windows compute for given sizes.
 */
#include <QTest>

#include "admin/bar_chart.h"
#include "admin/statistics_window.h"
#include "admin/system_settings_window.h"

class TstAdminRules : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void axisTop_data() {
    QTest::addColumn<qint64>("m");
    QTest::addColumn<qint64>("top");
    QTest::addColumn<qint64>("ageTop");
    // Each row is m, then the axis top for plain values, then for age values: 100 gives 110
    // plainly but 200 for ages, while 87 gives 100 both ways.
    const qint64 rows[][3] = {{0, 1, 1},
                              {1, 2, 2},
                              {4, 5, 5},
                              {5, 20, 20},
                              {15, 30, 30},
                              {87, 100, 100},
                              {95, 200, 200},
                              {100, 110, 200},
                              {150, 160, 300},
                              {999, 1100, 2000},
                              {1234, 1300, 2000},
                              {1250, 1400, 2000},
                              {56789, 58000, 70000}};
    for (const auto& r : rows) QTest::addRow("%lld", r[0]) << r[0] << r[1] << r[2];
  }
  void axisTop() {
    QFETCH(qint64, m);
    QFETCH(qint64, top);
    QFETCH(qint64, ageTop);
    QCOMPARE(wb::ValueAxisTop(m, false), top);
    QCOMPARE(wb::ValueAxisTop(m, true), ageTop);
  }

  void dayTextsAndTwoDecimals() {
    QCOMPARE(FormatDayStart(QDate(2013, 3, 5)), QStringLiteral("2013-03-05 00:00:00"));
    QCOMPARE(FormatDayEnd(QDate(2013, 12, 25)), QStringLiteral("2013-12-25 23:59:59"));
    QCOMPARE(FormatTwoDecimals(1234.5), QStringLiteral("1234.50"));
    QCOMPARE(FormatTwoDecimals(1000), QStringLiteral("1000.00"));
    // Halves round away from zero on both signs: 0.125 gives 0.13 and -0.125 gives -0.13.
    QCOMPARE(FormatTwoDecimals(0.125), QStringLiteral("0.13"));
    QCOMPARE(FormatTwoDecimals(-0.125), QStringLiteral("-0.13"));
    QCOMPARE(FormatTwoDecimals(2.0 / 3), QStringLiteral("0.67"));
  }

  // The chart holds its counts and values within their bounds, keeps labels
  // when a count is set again unchanged, and takes an unknown index as 0.
  void chartBounds() {
    wb::BarChart chart;
    // Bounds the chart keeps: categories 1 to 100, series at least 1, values 0 to 10000000, axis
    // maximum at most 10000000.
    chart.setCategoryCount(0);
    QCOMPARE(chart.categoryCount(), 1);
    chart.setCategoryCount(500);
    QCOMPARE(chart.categoryCount(), 100);
    chart.setSeriesCount(-3);
    QCOMPARE(chart.seriesCount(), 1);
    chart.setCategoryCount(3);
    chart.setCurrentCategory(2);
    chart.setCategoryLabel("内科");
    chart.setValue(20000000);
    QCOMPARE(chart.value(), 10000000.0);
    chart.setValue(-5);
    QCOMPARE(chart.value(), 0.0);
    chart.setValue(7);
    // Setting the count again to 3 keeps the label and value of category 2.
    chart.setCategoryCount(3);
    QCOMPARE(chart.categoryLabel(), QStringLiteral("内科"));
    QCOMPARE(chart.value(), 7.0);
    chart.setCurrentCategory(3);
    QCOMPARE(chart.currentCategory(), 0);
    chart.setValueAxisMaximum(58000000);
    QCOMPARE(chart.valueAxisMaximum(), 10000000.0);
    // Painting any state must not fail.
    chart.resize(414, 269);
    QImage image(chart.size(), QImage::Format_ARGB32);
    chart.render(&image);
  }

  void statisticsLayout() {
    const wb::UnitRects r = StatisticsWindow::layoutFor(QSize(988, 602));
    // F = 986, G = 600.
    QCOMPARE(r.value("统计外形框"), QRect(1, 1, 986, 600));
    QCOMPARE(r.value("卷帘式菜单1"), QRect(1, 50, 182, 549));
    QCOMPARE(r.value("图片框1"), QRect(1, 1, 984, 48));
    QCOMPARE(r.value("人数外形框"), QRect(183, 50, 802, 549));
    QCOMPARE(r.value("统计柱状图"), QRect(2, 2, 798, 545));
    QCOMPARE(r.value("统计表格"), QRect(1, 1, 800, 547));
    QCOMPARE(r.value("退出按钮").left(), 886);
    QCOMPARE(r.value("统计按钮").left(), 806);
    QCOMPARE(r.value("终止日期框").left(), 626);
    QCOMPARE(r.value("起始时间标签").left(), 291);
    QCOMPARE(r.value("编辑框1").left(), 666);
    // No minimum width: the inputs go to negative positions.
    QCOMPARE(StatisticsWindow::layoutFor(QSize(300, 300)).value("起始时间标签").left(), -397);
  }

  void settingsLayout() {
    const wb::UnitRects r = SystemSettingsWindow::layoutFor(QSize(750, 526));
    // The list keeps 160 pixels at the left; the table takes the rest of the width, 750 less 171
    // gives 579, with the help label below it.
    QCOMPARE(r.value("项目列表框"), QRect(1, 1, 160, 524));
    QCOMPARE(r.value("高级表格1"), QRect(170, 1, 579, 443));
    QCOMPARE(r.value("帮助标签"), QRect(170, 445, 579, 80));
  }
};

// Provides main, which runs every private slot above as a test.
QTEST_MAIN(TstAdminRules)
#include "tst_admin_rules.moc"
