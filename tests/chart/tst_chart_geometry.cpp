#include <QTest>

#include <cmath>

#include "chart/chart_geometry.h"
#include "chart/chart_page.h"
#include "chart/temperature_chart_window.h"

using namespace chart;

class TstChartGeometry : public QObject {
  Q_OBJECT

  static wb::UnitRects designed() {
    wb::UnitRects r;
    r.insert("体温选择夹", QRect(1, 1, 830, 519));
    r.insert("体温滚动条", QRect(804, 1, 20, 454));
    r.insert("下按钮", QRect(0, 152, 20, 20));
    r.insert("体温表格", QRect(0, 30, 826, 460));
    r.insert("数据提示标签", QRect(310, 6, 500, 20));
    r.insert("说明编辑框", QRect(0, 0, 826, 485));
    return r;
  }

 private Q_SLOTS:
  void windowLayout() {
    const wb::UnitRects r = layoutChartWindow(designed(), QSize(836, 527));
    QCOMPARE(r.value("体温外形框"), QRect(2, 2, 832, 523));
    QCOMPARE(r.value("体温选择夹"), QRect(1, 1, 830, 519));
    QCOMPARE(r.value("边线框"), QRect(0, 30, 832, 491));
    QCOMPARE(r.value("体温滚动框"), QRect(1, 2, 830, 489));
    // Wider than 657: centred; lower than 964: 20 from the top.
    QCOMPARE(r.value("阴影框"), QRect(92, 20, 635, 882));
    QCOMPARE(r.value("体温画板"), QRect(0, 0, 620, 868));
    QCOMPARE(r.value("体温滚动条"), QRect(810, 0, 20, 489));
    QCOMPARE(r.value("下按钮"), QRect(0, 468, 20, 20));
    QCOMPARE(r.value("体温表格"), QRect(0, 30, 828, 459));
    QCOMPARE(r.value("数据提示标签"), QRect(310, 6, 710, 20));
    QCOMPARE(r.value("说明编辑框"), QRect(0, 0, 828, 485));
  }

  void pagePlaceInTheScrollFrame_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QPoint>("page");
    // Scroll frame = client − (4 + 2, 4 + 32 + 2): 656 × 963 puts the page at (5, 20).
    QTest::newRow("narrow and low") << QSize(662, 1001) << QPoint(5, 20);
    QTest::newRow("just wide and high enough") << QSize(663, 1002) << QPoint(6, 21);
    QTest::newRow("large") << QSize(1206, 1501) << QPoint(277, 270);
  }
  void pagePlaceInTheScrollFrame() {
    QFETCH(QSize, client);
    QFETCH(QPoint, page);
    QCOMPARE(layoutChartWindow(designed(), client).value("阴影框").topLeft(), page);
  }

  void thumb() {
    ThumbLayout t = layoutThumb(489, 489);
    QCOMPARE(t.height, 248);  // floor(449 / (882 / 489))
    QCOMPARE(t.top, 20);
    QCOMPARE(t.gripTop, 136);
    QVERIFY(t.visible);
    t = layoutThumb(300, 300);
    QCOMPARE(t.height, 88);
    // The whole page fits: no thumb, no grip, nothing to scroll.
    t = layoutThumb(1000, 1000);
    QVERIFY(!t.visible);
    QCOMPARE(t.height, 20);
    QCOMPARE(t.ratio, 0.0);
    QCOMPARE(layoutThumb(40, 0).height, 20);
    // A thumb exactly as high as its track (the frame as high as the page's
    // box): shown, with no travel; the page still moves its 40 pixels, the
    // first step down takes it to its end.
    t = layoutThumb(882, 882);
    QCOMPARE(t.height, 842);
    QVERIFY(t.visible);
    QCOMPARE(t.gripTop, 433);
    ScrollPosition p = scrollPosition(20 * t.ratio, t);
    QCOMPARE(p.pageTop, -20);
    QCOMPARE(p.thumbTop, 21);
    QCOMPARE(p.gripTop, 434);
    QCOMPARE(scrollPosition(0, t).pageTop, 20);
  }

  // Every height of the window, from a sliver to a page that fits: each step
  // of the arrows moves the page the same way and by its share, the thumb and
  // the page stay within their limits, and both ends are reached exactly.
  void scrollingAtEveryHeight() {
    for (int h = 1; h <= 1200; ++h) {
      const int start = layoutChartWindow({}, QSize(900, h + 38)).value("阴影框").top();
      const ThumbLayout t = layoutThumb(h, h, start);
      const int bottom = h - 882 - 20;  // the page box's bottom 20 above the frame's
      if (bottom >= start) {
        QVERIFY2(t.ratio == 0 && t.pageTravel == 0, qPrintable(QString::number(h)));
        QCOMPARE(scrollPosition(100, t).pageTop, start);
        continue;
      }
      QVERIFY2(20 * t.ratio >= 1, qPrintable(QString::number(h)));
      ScrollPosition p = scrollPosition(0, t);
      QCOMPARE(p.pageTop, start);
      QCOMPARE(p.thumbTop, 21);
      int steps = 0;
      while (p.pageTop > bottom) {
        const ScrollPosition next = scrollPosition(p.offset + 20 * t.ratio, t);
        QVERIFY2(next.pageTop < p.pageTop && next.thumbTop >= p.thumbTop,
                 qPrintable(QString("height %1 step %2").arg(h).arg(steps)));
        QVERIFY(next.pageTop >= bottom && next.pageTop <= start);
        QVERIFY(next.thumbTop >= 21);
        QVERIFY(next.thumbTop <= qMax(21, h - 21 - t.height));
        // The 16-pixel grip's centre is the thumb's centre.
        QCOMPARE(next.gripTop + 8, next.thumbTop + t.height / 2);
        p = next;
        QVERIFY(++steps < 1000);
      }
      QCOMPARE(p.pageTop, bottom);
      if (t.thumbTravel > 0) QCOMPARE(p.thumbTop, h - 21 - t.height);
      // Back up past the start: the page and the thumb at their tops again.
      p = scrollPosition(p.offset - 20 * t.ratio * (steps + 3), t);
      QCOMPARE(p.pageTop, start);
      QCOMPARE(p.thumbTop, 21);
    }
  }

  void scrollSteps() {
    // A bar and frame of 489: a thumb of 248 travels 199 pixels (21 to
    // 220) while the page travels 433 (20 to −413).
    const ThumbLayout t = layoutThumb(489, 489);
    QCOMPARE(t.thumbTravel, 199);
    QCOMPARE(t.pageTravel, 433);
    // A drag of 7 pixels moves the thumb 7 and the page by its share.
    ScrollPosition p = scrollPosition(40 * t.ratio, t);
    QCOMPARE(p.thumbTop, 61);
    QCOMPARE(p.pageTop, -67);  // 20 − 40 × 433 / 199
    p = scrollPosition(p.offset + 7 * t.ratio, t);
    QCOMPARE(p.thumbTop, 68);
    QCOMPARE(p.pageTop, -82);  // 20 − 47 × 433 / 199
    // Nothing beyond the page's ends, whatever the offset.
    QCOMPARE(scrollPosition(1e300, t).pageTop, -413);
    QCOMPARE(scrollPosition(-1e300, t).pageTop, 20);
    QCOMPARE(scrollPosition(std::nan(""), t).pageTop, 20);
  }

  void coordinates() {
    QCOMPARE(slotX(1, 0), 133);
    QCOMPARE(slotX(7, 5), 584);
    QCOMPARE(slotX(2, 1), 210);
    // Values beyond the curve area (y 165 to 646) are held at its edge, so
    // far in that a mark of them lies wholly inside: at y 172 or 639.
    const QList<QPair<double, int>> temperatures = {
        {42, 195},    {37, 445},    {35, 545},    {34, 595},    {39.5, 320},
        {38.2, 385},  {41.95, 198}, {34.95, 548}, {42.46, 172}, {45, 172},
        {1e300, 172}, {33.12, 639}, {0, 639}};
    for (const auto& [t, y] : temperatures) QCOMPARE(temperatureY(t), y);
    const QList<QPair<double, int>> pulses = {{180, 195}, {80, 445},  {20, 595},
                                              {90, 420},  {110, 370}, {2.4, 639},
                                              {0, 639},   {-5, 639},  {250, 172}};
    for (const auto& [v, y] : pulses) QCOMPARE(pulseY(v), y);
    QCOMPARE(pulseY(std::nan("")), 639);
    QCOMPARE(dayX(1), 132);
    QCOMPARE(bloodPressureDayX(7), 542);
    QCOMPARE(bloodPressureDayX(2), 214);
    QCOMPARE(centredDayTextX(1, 8, 3), 132);
    QCOMPARE(centredDayTextX(2, 1, 5), 228);
  }

  void daysAndPages() {
    const QDateTime admitted(QDate(2013, 3, 28), QTime(10, 0));
    QCOMPARE(stayDay(admitted, QDateTime(QDate(2013, 3, 28), QTime(23, 0))), 1);
    QCOMPARE(stayDay(admitted, QDateTime(QDate(2013, 4, 4), QTime())), 8);
    // The week's last and first days: day 7 ends page 1, day 8 starts page 2,
    // day 14 ends it.
    QCOMPARE(stayDay(admitted, QDateTime(QDate(2013, 4, 3), QTime(23, 59))), 7);
    QCOMPARE(stayDay(admitted, QDateTime(QDate(2013, 4, 10), QTime())), 14);
    QCOMPARE(pageOfStayDay(7), 1);
    QCOMPARE(dayPlace(7), 7);
    QCOMPARE(pageOfStayDay(8), 2);
    QCOMPARE(dayPlace(8), 1);
    QCOMPARE(pageOfStayDay(14), 2);
    QCOMPARE(dayPlace(14), 7);
    QCOMPARE(pageOfStayDay(15), 3);
    QCOMPARE(dayPlace(15), 1);
    // The day before admission falls on page 1 in the seventh day's place.
    QCOMPARE(stayDay(admitted, QDateTime(QDate(2013, 3, 27), QTime())), 0);
    QCOMPARE(pageOfStayDay(0), 1);
    QCOMPARE(dayPlace(0), 7);
    QCOMPARE(lastPageIndex(0.3), 0);
    QCOMPARE(lastPageIndex(6.0), 1);
    QCOMPARE(lastPageIndex(5 + 23 / 24.0), 0);
    // Admitted later today: one page; on a later day: none.
    QCOMPARE(lastPageIndex(-0.3), 0);
    QCOMPARE(lastPageIndex(-2.5, true), -1);
    // Pages reached by the buttons stay within the stay's pages.
    QCOMPARE(boundedPage(0, 2), 1);
    QCOMPARE(boundedPage(-7, 2), 1);
    QCOMPARE(boundedPage(4, 2), 3);
    QCOMPARE(boundedPage(2, 2), 2);
    QCOMPARE(boundedPage(2, -1), 1);  // no page yet: the page box's 1
  }

  void slots_data() {
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("slot");
    const char* slotOfHour[24] = {"下12", "下12", "下12", "上4",  "上4",  "上4",  "上4",  "上8",
                                  "上8",  "上8",  "上8",  "上12", "上12", "上12", "上12", "下4",
                                  "下4",  "下4",  "下4",  "下8",  "下8",  "下8",  "下8",  "下12"};
    for (int hour = 0; hour < 24; ++hour)
      QTest::addRow("%02d:xx", hour) << hour << QString::fromUtf8(slotOfHour[hour]);
  }
  void slots() {
    QFETCH(int, hour);
    QFETCH(QString, slot);
    QCOMPARE(slotForHour(hour), slot);
  }

  void slotNumbersAndColumns() {
    QCOMPARE(slotNumber("上4"), 1);
    QCOMPARE(slotNumber("下12"), 6);
    QCOMPARE(slotNumber("中午"), 0);
    QCOMPARE(slotColumnText("下4"), QString("3"));
    QCOMPARE(slotColumnText("2"), QString("2"));
  }

  void printLayouts() {
    PrintLayout b5 = printLayoutFor("B5数据");
    QCOMPARE(b5.sheet, QSize(1850, 2670));
    QCOMPARE(b5.picture, QRect(10, 0, 1750, 2520));
    PrintLayout a4 = printLayoutFor("A4数据");
    QCOMPARE(a4.sheet, QSize(2100, 2970));
    QCOMPARE(a4.picture, QRect(10, 50, 2000, 2820));
    QVERIFY(!printLayoutFor("").valid());
    QVERIFY(!printLayoutFor("B5").valid());
  }

  void textsOfTheGrids() {
    QCOMPARE(chineseClockText(20, 7), QString("二十时七分"));
    QCOMPARE(chineseClockText(10, 30), QString("十时三十分"));
    QCOMPARE(chineseClockText(0, 5), QString("零时五分"));
    QCOMPARE(chineseClockText(8, 0), QString("八时零分"));
    QCOMPARE(verticalText("手术"), QString("手\r术"));
    QCOMPARE(verticalText("10时30分"), QString("10\r时\r30\r分"));
    QCOMPARE(verticalText("abc"), QString("ab"));  // a last odd byte is dropped
    QCOMPARE(verticalText(""), QString(""));
    QCOMPARE(dataItemColumn("小便量"), QString("小便次数"));
    QCOMPARE(dataItemColumn("其他排除量"), QString("总出量"));
    QCOMPARE(dataItemColumn("其他"), QString("扩展1"));
    // Only the listed items name a column: not another value column, never a key.
    QCOMPARE(dataItemColumn("腹围"), QString());
    QCOMPARE(dataItemColumn("体温1"), QString());
    QCOMPARE(dataItemColumn("检索"), QString());
    QCOMPARE(dataItemColumn("血压='1',检索"), QString());
  }
};

QTEST_MAIN(TstChartGeometry)
#include "tst_chart_geometry.moc"
