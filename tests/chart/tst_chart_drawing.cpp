#include <QApplication>
#include <QPainter>
#include <QTest>

#include "chart/chart_canvas.h"
#include "chart/chart_geometry.h"
#include "chart/chart_page.h"
#include "chart/temperature_chart_window.h"
#include "platform/ui/fonts.h"
#include "tests/support/test_program.h"

using namespace chart;

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// A row on day `day` of the stay (admission 2013-03-01) in `slot`.
ChartRow row(int day, const QString& slot, const QHash<QString, QString>& values) {
  ChartRow r = values;
  r.insert("日期", QDate(2013, 3, 1).addDays(day - 1).toString("yyyy-MM-dd") + " 00:00:00");
  r.insert("时刻", slot);
  return r;
}

ChartPageInputs inputs(const QString& page = "1") {
  ChartPageInputs in;
  in.hospitalName = "人民医院";
  in.patientName = "张三";
  in.patientDepartment = "内科";
  in.patientBed = "12";
  in.patientInpatientNo = "100";
  in.admissionDate = "2013-03-01 08:30:00";
  in.pageText = page;
  return in;
}

// Whether any pixel of `colour` lies in the rectangle.
bool anyPixel(const QImage& image, const QRect& area, QRgb colour) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) == colour) return true;
  return false;
}

QStringList textsAt(const ChartCanvas& canvas, int y) {
  QStringList t;
  for (const DrawnText& d : canvas.drawnTexts())
    if (d.at.y() == y) t << QString("%1:%2").arg(d.at.x()).arg(d.text);
  return t;
}

}  // namespace

class TstChartDrawing : public QObject {
  Q_OBJECT

  std::unique_ptr<ChartCanvas> canvas;
  ChartDrawState state;

  ChartPage page() { return ChartPage(*canvas, state); }
  QRgb at(int x, int y) { return canvas->picture().pixel(x, y); }

  void draw(const QList<ChartRow>& rows, const QString& pageText = "1") {
    page().DrawChartFrame(inputs(pageText));
    page().PlotRows(inputs(pageText), rows);
  }

 private Q_SLOTS:
  void initTestCase() { wb::installFontSubstitutions(); }
  void init() {
    canvas = std::make_unique<ChartCanvas>();
    state = ChartDrawState();
  }

  void frameLinesAndTexts() {
    page().DrawChartFrame(inputs());
    QCOMPARE(at(30, 400), kBlack);   // border
    QCOMPARE(at(300, 445), kRed);    // 37 ℃ line
    QCOMPARE(at(524, 300), kRed);    // day line
    QCOMPARE(at(128, 300), kBlack);  // first day line
    QCOMPARE(at(141, 200), kWhite);  // inside a small square
    QCOMPARE(at(62, 553), kBlue);    // legend dot
    QCOMPARE(at(62, 613), kRed);
    QVERIFY(textsAt(*canvas, 568).contains("32:腋表"));  // the axillary thermometer
    // Title centred by its bytes (13 px each), patient line, page line.
    QCOMPARE(textsAt(*canvas, 35),
             QStringList({QString("%1:人民医院体温单").arg((620 - 14 * 13) / 2)}));
    QCOMPARE(
        textsAt(*canvas, 70),
        QStringList(
            {"30:姓名:张三              科室:内科               床号:12             住院号:100"}));
    QCOMPARE(textsAt(*canvas, 833), QStringList({"300:第 1 页"}));
    QVERIFY(textsAt(*canvas, 145).contains("559:下午"));
    QVERIFY(textsAt(*canvas, 145).contains("526:上午"));
    QVERIFY(textsAt(*canvas, 192).contains("75:180"));
    QVERIFY(textsAt(*canvas, 192).contains("105:42"));
  }

  void dateAndDayRows() {
    // Admitted 2013-3-28: page 2 shows 2013-4-4 then the day alone, days 8 to 14.
    ChartPageInputs in = inputs("2");
    in.admissionDate = "2013-03-28 10:00:00";
    page().DrawChartFrame(in);
    page().PlotRows(in, {});
    const QStringList dates = textsAt(*canvas, 88);
    QVERIFY(dates.contains(QString("%1:2013-4-4").arg(128 + (66 - 8 * 8) / 2 + 3)));
    for (const char* d : {"5", "6", "7", "8", "9", "10"})
      QVERIFY2(dates.join(',').contains(":" + QString(d)), qPrintable(d));
    QStringList days = textsAt(*canvas, 108);
    days.removeAll(QString("55:住院日数"));
    QCOMPARE(days.size(), 7);
    QVERIFY(days.first().endsWith(":8"));
    QVERIFY(days.last().endsWith(":14"));
    // A page holding 1 March shows 3-1; one holding 1 January the full date.
    in.admissionDate = "2013-02-26";
    in.pageText = "1";
    page().DrawChartFrame(in);
    page().PlotRows(in, {});
    QVERIFY(textsAt(*canvas, 88).join(',').contains(":3-1"));
    in.admissionDate = "2012-12-30";
    page().DrawChartFrame(in);
    page().PlotRows(in, {});
    QVERIFY(textsAt(*canvas, 88).join(',').contains(":2013-1-1"));
    QVERIFY(textsAt(*canvas, 88).join(',').contains(":2,"));  // other January days: the day alone
  }

  void temperatureCurveAndMarks() {
    draw({row(1, "下4", {{"体温1", "37.5"}, {"体温类型", "腋温"}}),
          row(2, "上8", {{"体温1", "37.0"}, {"体温类型", "口温"}}),
          row(3, "上4", {{"体温1", "34.2"}, {"体温类型", "口温"}})});
    QCOMPARE(at(210, 445), kBlue);  // oral dot
    // Joined to the day-1 point (166, 420).
    QVERIFY(anyPixel(canvas->picture(), QRect(188, 430, 1, 6), kBlue));
    // 34.2: the arrow below the 35 ℃ line, the point on it, joined to day 2.
    const int x = 265;  // day 3, 上4
    QCOMPARE(at(x, 555), kBlue);
    QVERIFY(anyPixel(canvas->picture(), QRect((x + 210) / 2, 445, 1, 100), kBlue));
  }

  void coolingPulseAndHeartRate() {
    draw({row(2, "上8",
              {{"体温1", "39.5"},
               {"体温2", "38.2"},
               {"体温类型", "腋温"},
               {"脉搏", "90"},
               {"心率", "110"}})});
    const int x = 210;
    QCOMPARE(at(x + 5, 385), kRed);  // the cooled ring
    QCOMPARE(at(x, 350), kRed);      // thin line from just below 320 down to the ring
    QCOMPARE(at(x, 420), kRed);      // pulse dot
    QCOMPARE(at(x + 5, 370), kRed);  // heart-rate ring
    QCOMPARE(at(x, 395), kRed);      // pulse and heart rate joined
    QCOMPARE(state.prevHeartRateX, x);
    QCOMPARE(state.lastPulse, QString("90"));
  }

  void joiningRules() {
    // Two points on the first day are not joined; the second day's first point joins the second.
    draw({row(1, "上4", {{"体温1", "36.0"}, {"体温类型", "口温"}}),
          row(1, "下4", {{"体温1", "38.0"}, {"体温类型", "口温"}}),
          row(2, "上4", {{"体温1", "38.0"}, {"体温类型", "口温"}})});
    QVERIFY(!anyPixel(canvas->picture(), QRect(150, 400, 1, 90),
                      kBlue));  // between 133 and 166 on day 1
    QVERIFY(anyPixel(canvas->picture(), QRect(183, 394, 1, 3), kBlue));  // 166 → 199 at y 395
    // On the seventh day only the first point is joined.
    init();
    draw({row(6, "上4", {{"脉搏", "80"}}), row(7, "上4", {{"脉搏", "80"}}),
          row(7, "下12", {{"脉搏", "100"}})});
    QVERIFY(anyPixel(canvas->picture(), QRect(500, 445, 1, 1), kRed));
    QVERIFY(!anyPixel(canvas->picture(), QRect(560, 400, 1, 44), kRed));
    QCOMPARE(state.pulseLinked, 0);
    // A refused measurement breaks both curves.
    init();
    draw({row(2, "上4", {{"体温1", "37.0"}, {"体温类型", "口温"}}),
          row(3, "上4", {{"事项2", "拒测"}}),
          row(4, "上4", {{"体温1", "39.0"}, {"体温类型", "口温"}})});
    QVERIFY(!anyPixel(canvas->picture(), QRect(300, 300, 1, 140), kBlue));
  }

  void noLineFromAPointNotOnThePage() {
    // Page 1 ends with a point on day 5; page 2's first point on day 3 stands alone.
    draw({row(5, "上4", {{"体温1", "37.0"}, {"体温类型", "口温"}, {"脉搏", "80"}})});
    draw({row(10, "上4", {{"体温1", "38.0"}, {"体温类型", "口温"}, {"脉搏", "100"}})}, "2");
    QVERIFY(!anyPixel(canvas->picture(), QRect(300, 380, 1, 60), kBlue));
    QVERIFY(!anyPixel(canvas->picture(), QRect(300, 380, 1, 60), kRed));
    // A heart rate with no pulse point before it on the page: its ring, no stray line.
    init();
    draw({row(2, "上8", {{"脉搏", "90"}, {"心率", "110"}})});
    QCOMPARE(at(215, 370), kRed);
    QVERIFY(!anyPixel(canvas->picture(), QRect(50, 85, 1, 6), kRed));
  }

  void aRowWithoutPulseDrawsNoHeartRateLine() {
    // A heart rate on day 2, then an event alone and other data alone on day 3:
    // the heart-rate curve waits for the next pulse, nothing runs down to y 645.
    draw({row(2, "上8", {{"脉搏", "90"}, {"心率", "110"}}),
          row(3, "上4", {{"事项1", "手术"}, {"事项时间1", "10时"}}),
          row(3, "上8", {{"血压", "120/80"}})});
    QVERIFY(!anyPixel(canvas->picture(), QRect(265, 600, 1, 46), kRed));  // day 3, 上4
    QVERIFY(!anyPixel(canvas->picture(), QRect(276, 600, 1, 46), kRed));  // 上8
    QVERIFY(
        !anyPixel(canvas->picture(), QRect(240, 450, 1, 150), kRed));  // below the red 37 ℃ line
    QCOMPARE(state.prevHeartRateX, 210);
    // A pulse equal to the heart rate still joins the heart-rate curve.
    init();
    draw({row(2, "上8", {{"脉搏", "90"}, {"心率", "110"}}),
          row(3, "上8", {{"脉搏", "100"}, {"心率", "100"}})});
    QVERIFY(anyPixel(canvas->picture(), QRect(243, 365, 1, 20), kRed));
  }

  void measurementsTypedAsTextAreNotDrawn() {
    // Text where numbers belong: no arrow at 35 ℃, no cooled line into the
    // lower rows, no pulse on the curve area's bottom edge, no joining lines.
    draw({row(2, "上8", {{"体温1", "37.0"}, {"体温类型", "口温"}, {"脉搏", "80"}}),
          row(3, "上8",
              {{"体温1", "abc"},
               {"体温2", "降了"},
               {"体温类型", "口温"},
               {"脉搏", "x"},
               {"心率", "快"}}),
          row(4, "上8",
              {{"体温1", "38.0"},
               {"体温2", "?"},
               {"体温类型", "口温"},
               {"脉搏", "无"},
               {"心率", "无"}})});
    const int x3 = 276, x4 = 342;  // 上8 of days 3 and 4
    QVERIFY(!anyPixel(canvas->picture(), QRect(x3 - 4, 540, 9, 30), kBlue));
    QVERIFY(!anyPixel(canvas->picture(), QRect(x3 - 6, 600, 13, 40), kRed));
    QVERIFY(!anyPixel(canvas->picture(), QRect(x4, 660, 1, 160), kRed));
    QVERIFY(!anyPixel(canvas->picture(), QRect(x4 - 6, 600, 13, 40), kRed));
    // The day-4 temperature is drawn, joined to day 2's across the empty day.
    QCOMPARE(at(x4, 395), kBlue);  // 38 ℃
    QVERIFY(anyPixel(canvas->picture(), QRect(x3, 400, 1, 50), kBlue));
    // Full-width digits from a Chinese input method are numbers; digits with
    // letters or a unit among them are not (3x.5 is no temperature of 3 ℃).
    init();
    draw({row(2, "上8", {{"体温1", "３７．５"}, {"体温类型", "口温"}, {"脉搏", "８０"}}),
          row(3, "上8", {{"体温1", "3x.5"}, {"体温类型", "口温"}}),
          row(4, "上8", {{"体温1", "37.5℃"}, {"体温类型", "口温"}})});
    QCOMPARE(at(210, 420), kBlue);  // 37.5 ℃
    QCOMPARE(at(210, 445), kRed);   // a pulse of 80
    QVERIFY(!anyPixel(canvas->picture(), QRect(272, 540, 9, 30), kBlue));
    QVERIFY(!anyPixel(canvas->picture(), QRect(338, 400, 9, 140), kBlue));
  }

  // A reading the scale cannot show at its value (386 for 38.6, 45 ℃, a
  // pulse of 250 or of twenty digits, −10, 24 ℃) is not drawn at all, on
  // screen or on the printed sheets: at the scale's edge it would read as
  // 42 ℃ or a pulse of 180. The scale's own ends are drawn at their values,
  // each mark wholly inside the curve area.
  void readingsBeyondTheScaleAreNotDrawn() {
    checkInPlaces(
        {row(2, "上8", {{"体温1", "45"}, {"体温类型", "肛温"}}),
         row(2, "下4", {{"体温1", "386"}, {"体温类型", "口温"}}),
         row(3, "上8", {{"脉搏", "250"}, {"心率", "260"}}), row(4, "上8", {{"脉搏", "-10"}}),
         row(5, "上8", {{"体温1", "24"}, {"体温类型", "口温"}}),
         row(5, "下4", {{"体温1", "37"}, {"体温2", "20"}, {"体温类型", "口温"}}),
         row(6, "上8", {{"脉搏", "99999999999999999999"}})},
        {QRectF(QPointF(424, 439), QPointF(437, 452))});  // only the 37 ℃ dot
    page().DrawChartFrame(inputs());
    const QImage frame = canvas->picture();
    draw({row(2, "上8", {{"体温1", "42"}, {"体温类型", "肛温"}}),
          row(3, "上8", {{"脉搏", "180"}, {"心率", "180"}}), row(4, "上8", {{"脉搏", "20"}}),
          row(5, "上8", {{"体温1", "37"}, {"体温2", "34"}, {"体温类型", "口温"}}),
          row(6, "上8", {{"体温1", "25"}, {"体温类型", "口温"}})});
    QCOMPARE(at(215, 195), kBlue);  // the 42 ℃ ring's right edge, day 2
    QCOMPARE(at(276, 195), kRed);   // the pulse dot at 180, day 3
    QCOMPARE(at(342, 595), kRed);   // the pulse dot at 20, day 4
    QCOMPARE(at(413, 595), kRed);   // the cooled ring's right edge at 34 ℃, day 5
    QCOMPARE(at(474, 555), kBlue);  // 25 ℃: the arrow below the 35 ℃ line, day 6
    for (int y : {142, 150, 155, 160, 163, 164, 165, 646, 647, 650, 655, 660, 666, 680})
      for (int x = 129; x < 590; ++x)
        QVERIFY2(canvas->picture().pixel(x, y) == frame.pixel(x, y),
                 qPrintable(QString("%1,%2").arg(x).arg(y)));
  }

  void readingsBeforeTheAdmissionAreNotDrawn() {
    // The day before admission and ten days before: no mark in day 7's 上8
    // slot or in the margin, no line across the week to day 2's reading.
    draw({row(-9, "上8", {{"体温1", "39"}, {"体温类型", "口温"}, {"脉搏", "120"}}),
          row(0, "上8", {{"体温1", "39"}, {"体温类型", "口温"}, {"脉搏", "120"}}),
          row(0, "下4", {{"事项1", "手术"}}),
          row(2, "上8", {{"体温1", "37"}, {"体温类型", "口温"}, {"脉搏", "80"}})});
    QVERIFY(!anyPixel(canvas->picture(), QRect(534, 160, 13, 490), kBlue));  // day 7, 上8
    QVERIFY(!anyPixel(canvas->picture(), QRect(230, 300, 280, 140), kBlue));
    for (int x : {300, 350, 420, 480})  // between the red day lines
      QVERIFY(!anyPixel(canvas->picture(), QRect(x, 300, 1, 140), kRed));
    QCOMPARE(at(210, 445), kBlue);
    // Nor does an operation before the stay count days on its pages.
    QStringList row128 = textsAt(*canvas, 128);
    row128.removeAll(QString("55:手术日数"));
    QCOMPARE(row128, QStringList());
  }

  // A reading that an older file holds under another form of its day is drawn
  // once the file is upgraded: the page reads its week by comparing days as text.
  void aReadingOfAnOlderFileIsDrawnAfterTheUpgrade() {
    wbtest::TestProgram p;
    QVERIFY(
        p.mainDb().exec("INSERT INTO 体温单 (检索, 日期, 时刻, 体温类型, 体温1, 脉搏) VALUES "
                        "('张三100', '2013-3-4 00:00:00', '上8', '口温', '39', '120')"));
    QVERIFY(p.mainDb().exec("PRAGMA user_version=3"));
    p.mainDb().close();
    wb::Database::closeAllOn(p.mainPath());
    wb::Database db;
    QVERIFY(db.open(p.mainPath()));
    page().DrawChartFrame(inputs());
    QVERIFY(page().PlotChartData(db, inputs()));
    QVERIFY(state.rowDrawn);
    QCOMPARE(at(342, 345), kBlue);  // oral dot: day 4, 上8, 39 ℃
  }

  void eventsAndDaysAfterTheOperation() {
    const ChartRow operation = row(3, "下4", {{"事项1", "手术"}, {"事项时间1", "10时30分"}});
    draw({operation});
    const int x = 298;  // day 3, 下4
    bool found = false;
    for (const DrawnText& d : canvas->drawnTexts())
      if (d.at == QPoint(x - 4, 197) && d.text == "手\r术\r\r10\r时\r30\r分" &&
          d.colour == QColor(kRed) && d.size == 7)
        found = true;
    QVERIFY(found);
    QVERIFY(anyPixel(canvas->picture(), QRect(x - 4, 197, 10, 100), kRed));
    // Day 3 of page 1: 手术, 1 to 4; page 2 counts 5 to 11, page 3 12 to 15
    // and stops, page 4 shows none: the same whichever page was drawn before.
    auto daysAfter = [&] {
      QStringList texts;
      for (const DrawnText& d : canvas->drawnTexts())
        if (d.at.y() == 128 && d.text != "手术日数") texts << d.text;
      return texts;
    };
    QCOMPARE(daysAfter(), QStringList({"手术", "1", "2", "3", "4"}));
    QCOMPARE(textsAt(*canvas, 128).at(1), QString("284:手术"));
    QCOMPARE(state.operationCounter, QString("4"));
    const QList<QPair<QString, QStringList>> pages = {{"3", {"12", "13", "14", "15"}},
                                                      {"2", {"5", "6", "7", "8", "9", "10", "11"}},
                                                      {"4", {}},
                                                      {"3", {"12", "13", "14", "15"}}};
    for (const auto& [pageText, expected] : pages) {
      draw({operation}, pageText);
      QCOMPARE(daysAfter(), expected);
    }
    // A second operation starts the count again.
    draw({operation, row(12, "上4", {{"事项1", "手术"}})}, "2");
    QCOMPARE(daysAfter(), QStringList({"5", "6", "7", "8", "手术", "1", "2"}));
  }

  void lowerRows() {
    draw({row(1, "上4", {{"呼吸", "18"}, {"血压", "120/80"}}), row(1, "上8", {{"呼吸", "20"}}),
          row(1, "下8",
              {{"呼吸", "19"}, {"血压", "110/70"}, {"体重", "60"}, {"药物过敏", "青霉素"}}),
          row(7, "上4", {{"总入量", "1500"}, {"扩展1", "腹围80"}})});
    QCOMPARE(textsAt(*canvas, 646), QStringList({"130:18", "174:19"}));
    QCOMPARE(textsAt(*canvas, 656), QStringList({"141:20"}));
    QCOMPARE(state.lastRespirationY, 646);
    QCOMPARE(textsAt(*canvas, 669), QStringList({"131:120/80"}));
    QCOMPARE(textsAt(*canvas, 673), QStringList({"163:110/70"}));
    QVERIFY(textsAt(*canvas, 772).contains("152:60"));
    QVERIFY(textsAt(*canvas, 792).contains("130:青霉素"));
    QVERIFY(textsAt(*canvas, 692).contains("556:1500"));
    QVERIFY(textsAt(*canvas, 812).contains("534:腹围80"));
  }

  // The place a value of `column` on day `day` in `slot` must keep to, as
  // the page's lines bound it: between its row's lines and inside its day's
  // lines (the page's border on day 7); a respiration inside its slot's lines
  // (2 px wide after 上12 and at the day's end, 1 px between the others), a
  // morning blood pressure left of where the evening's begins (the day's
  // place + 35). Day lines and the border are 2 px wide, ending on their x;
  // the border's 2 px end on x 589 and y 829.
  static QRectF placeOf(const QString& column, int day, const QString& slot) {
    const int dayLeft = 128 + 66 * (day - 1);
    const int dayRight = day == 7 ? 587 : 128 + 66 * day - 2;  // the last pixel inside
    const QHash<QString, int> rowLines = {{"呼吸", 646},     {"血压", 666},     {"总入量", 686},
                                          {"大便次数", 706}, {"小便次数", 726}, {"总出量", 746},
                                          {"体重", 766},     {"药物过敏", 786}, {"扩展1", 806}};
    const int rowLine = rowLines.value(column);
    const int bottom = rowLine == 806 ? 827 : rowLine + 19;
    int left = dayLeft + 1, right = dayRight;
    const int s = slotNumber(slot) - 1;
    if (column == "呼吸") {
      left = dayLeft + 11 * s + 1;
      right = s == 5 ? dayRight : dayLeft + 11 * (s + 1) - (s == 2 ? 2 : 1);
    } else if (column == "血压") {
      const int evening = (day == 7 ? 542 : dayLeft + 20) + 15;
      if (s >= 4) left = evening;
      else right = evening - 1;
    }
    return QRectF(QPointF(left, rowLine + 1), QPointF(right + 1, bottom + 1));
  }

  // Draws `rows` on a fresh page and checks that whatever they add, on
  // screen and on the printed A4 and B5 sheets (drawn afresh at the
  // printer's resolution), lies inside `places`, and that each place is
  // inked.
  void checkInPlaces(const QList<ChartRow>& rows, const QList<QRectF>& places) {
    ChartCanvas frame, drawn;
    ChartDrawState frameState, drawnState;
    for (ChartCanvas* c : {&frame, &drawn}) {
      ChartDrawState& st = c == &frame ? frameState : drawnState;
      ChartPage(*c, st).DrawChartFrame(inputs());
      ChartPage(*c, st).PlotRows(inputs(), c == &frame ? QList<ChartRow>() : rows);
    }
    auto inside = [&](double x, double y, const QList<QRectF>& in) {
      for (const QRectF& r : in)
        if (r.contains(x, y)) return true;
      return false;
    };
    for (const QRectF& place : places) {
      bool inked = false;
      const QRect r = place.toRect();
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
          inked = inked || drawn.picture().pixel(x, y) != frame.picture().pixel(x, y);
      QVERIFY(inked);
    }
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x)
        if (drawn.picture().pixel(x, y) != frame.picture().pixel(x, y))
          QVERIFY2(inside(x + 0.5, y + 0.5, places), qPrintable(QString("%1,%2").arg(x).arg(y)));
    for (const QString& paper : {QString("A4数据"), QString("B5数据")}) {
      const PrintLayout layout = printLayoutFor(paper);
      const double dpi = 300, perTenth = dpi / 254;
      auto sheetOf = [&](const ChartCanvas& c) {
        QImage sheet(qRound(layout.sheet.width() * perTenth),
                     qRound(layout.sheet.height() * perTenth), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        TemperatureChartWindow::PaintChartSheet(painter, c, layout, dpi);
        return sheet;
      };
      const QImage with = sheetOf(drawn), without = sheetOf(frame);
      const QRect& r = layout.picture;
      // The places on the sheet, their edges eased by half a dot for the
      // smoothing of the glyphs' outlines.
      QList<QRectF> dots;
      for (const QRectF& place : places)
        dots << QRectF(QPointF((r.x() + place.left() * r.width() / 620.0) * perTenth - 0.5,
                               (r.y() + place.top() * r.height() / 868.0) * perTenth - 0.5),
                       QPointF((r.x() + place.right() * r.width() / 620.0) * perTenth + 0.5,
                               (r.y() + place.bottom() * r.height() / 868.0) * perTenth + 0.5));
      bool inked = false;
      for (int y = 0; y < with.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(with.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(without.constScanLine(y));
        for (int x = 0; x < with.width(); ++x) {
          if (qAbs(qGreen(a[x]) - qGreen(b[x])) < 96) continue;  // a faint edge of a stroke
          inked = true;
          QVERIFY2(inside(x + 0.5, y + 0.5, dots),
                   qPrintable(QString("%1 %2,%3").arg(paper).arg(x).arg(y)));
        }
      }
      QVERIFY(inked);
    }
  }

  // A value too wide for its place is written smaller or on further lines
  // within it; a stored one that cannot fit even at the smallest size keeps
  // to its place as well, its end left off behind a …, on screen and on the
  // printed A4 and B5 sheets. Each value has a place of its own: a
  // respiration its slot, the morning's and the evening's blood pressure
  // each theirs, the other rows their day. Nothing one draws touches the
  // lines around it or another value's place; values a file holds for one
  // place (two weights of a day) are written there together, legibly, never
  // one over the other.
  void lowerRowValuesStayInTheirPlace_data() {
    QTest::addColumn<QStringList>("values");  // column|day|slot|value
    QTest::addColumn<bool>("whole");
    const QString allergies = "青霉素(-)头孢菌素(+)链霉素(-)磺胺类(-)庆大霉素(-)阿莫西林(+)";
    QTest::newRow("allergy wrapped, day 7")
        << QStringList{"药物过敏|7|上4|青霉素(-)头孢(+)链霉素(-)"} << true;
    QTest::newRow("allergy wrapped, day 3")
        << QStringList{"药物过敏|3|上4|青霉素(-)头孢(+)链霉素(-)"} << true;
    QTest::newRow("allergy far too long, day 3")
        << QStringList{"药物过敏|3|上4|" + allergies} << false;
    QTest::newRow("allergy far too long, day 7")
        << QStringList{"药物过敏|7|上4|" + allergies} << false;
    QTest::newRow("other above the border, day 7")
        << QStringList{"扩展1|7|上4|腹围八十二厘米，腹胀明显，肠鸣音弱，已通知医生处理"} << false;
    QTest::newRow("other, day 1") << QStringList{"扩展1|1|上4|腹胀明显已通知医生处理"} << true;
    QTest::newRow("weight, day 6")
        << QStringList{"体重|6|上4|卧床未测，家属诉约六十公斤左右"} << false;
    QTest::newRow("evening blood pressure, day 7")
        << QStringList{"血压|7|下8|120/80mmHg 右上肢卧位复测 118/78mmHg"} << false;
    QTest::newRow("respiration at the border")
        << QStringList{"呼吸|7|下12|机械通气辅助呼吸，模式为同步间歇指令通气，自主呼吸十二次每分"}
        << false;
    QTest::newRow("ventilated: a word at 上4, a number at 上12")
        << QStringList{"呼吸|3|上4|呼吸机辅助", "呼吸|3|上12|20"} << false;
    QTest::newRow("a word at 下12, the next day's 上8")
        << QStringList{"呼吸|3|下12|呼吸机辅助", "呼吸|4|上8|20"} << false;
    QTest::newRow("morning and evening blood pressure")
        << QStringList{"血压|3|上8|120/80右上肢", "血压|3|下8|118/78"} << true;
    QTest::newRow("two weights of a day") << QStringList{"体重|3|上8|60", "体重|3|下4|61"} << true;
    QTest::newRow("two allergies of a day")
        << QStringList{"药物过敏|2|上8|青霉素(-)", "药物过敏|2|下8|头孢(+)"} << true;
    QTest::newRow("two morning blood pressures")
        << QStringList{"血压|3|上8|120/80", "血压|3|下4|118/76"} << true;
  }
  void lowerRowValuesStayInTheirPlace() {
    QFETCH(QStringList, values);
    QFETCH(bool, whole);
    QList<ChartRow> rows;
    QList<QRectF> places;
    QList<QPair<QRectF, QStringList>> shared;  // each place with its values
    for (const QString& v : values) {
      const QStringList f = v.split('|');
      rows << row(f[1].toInt(), f[2], {{f[0], f[3]}});
      const QRectF place = placeOf(f[0], f[1].toInt(), f[2]);
      places << place;
      bool found = false;
      for (auto& [p, inPlace] : shared)
        if (p == place) {
          inPlace << f[3];
          found = true;
        }
      if (!found) shared.append({place, {f[3]}});
      // Each value alone keeps to its own place.
      checkInPlaces({rows.last()}, {place});
    }
    if (rows.size() > 1) checkInPlaces(rows, places);
    // What each place shows: one text, with each of its values whole (or
    // the start of them behind a …), at a size still read when whole.
    draw(rows);
    for (const auto& [place, inPlace] : shared) {
      QList<DrawnText> texts;
      for (const DrawnText& d : canvas->drawnTexts())
        if (d.colour == QColor(kRed) &&
            place.adjusted(-4, -8, 0, 0).contains(d.at.x() + 0.5, d.at.y() + 0.5))
          texts << d;
      QCOMPARE(texts.size(), 1);
      const QString shown = QString(texts.first().text).remove('\r');
      if (whole) {
        for (const QString& value : inPlace) QVERIFY2(shown.contains(value), qPrintable(shown));
        if (inPlace.size() == 1) QVERIFY(texts.first().size >= kSmallestReadable);
      } else if (shown.endsWith("…")) {
        QVERIFY2(shown.size() > 1 && inPlace.first().startsWith(shown.chopped(1)),
                 qPrintable(shown));
        QCOMPARE(texts.first().size, kSmallestPrinted);
      } else {
        QCOMPARE(shown, inPlace.first());  // a value that fits beside one that does not
      }
    }
  }

  void damagedRowsAndPageTextsDrawWithoutHarm() {
    ChartRow broken{{"日期", ""},  {"时刻", "x"}, {"体温1", "abc"},
                    {"脉搏", "x"}, {"心率", "y"}, {"事项1", "手"}};
    draw({broken, row(1, "zz", {{"脉搏", "abc"}, {"体温1", "x"}, {"体温2", "'"}, {"血压", "1"}})});
    draw({row(2, "上4", {{"体温1", "37"}})}, "abc");
    draw({row(2, "上4", {{"事项1", "手术"}})}, "-3");
    QCOMPARE(textsAt(*canvas, 833), QStringList({"300:第 -3 页"}));
    // A page typed far beyond any stay is held at the largest page number.
    draw({row(2, "上4", {{"体温1", "37"}})}, "99999999999");
    QVERIFY(textsAt(*canvas, 108).last().endsWith(":700000000"));
    QCOMPARE(pageNumber("-99999999999"), -100000000);
  }

  void aFullDateStaysInItsDay() {
    // A full date is wider than its day by the byte count the places are
    // reckoned with: it is kept between the day's lines, not over the captions.
    ChartPageInputs in = inputs();
    in.admissionDate = "2026-12-12 10:00:00";
    page().DrawChartFrame(in);
    const QImage frame = canvas->picture();
    page().PlotRows(in, {});
    bool dateFound = false;
    for (const DrawnText& d : canvas->drawnTexts())
      if (d.at.y() == 88 && d.text == "2026-12-12") {
        dateFound = true;
        QVERIFY(d.size >= 8);
      }
    QVERIFY(dateFound);
    // What the date row wrote left of the second day's line lies right of the
    // first day's line at x 128 (and off the red line at x 194).
    bool written = false;
    for (int y = 86; y < 104; ++y)
      for (int x = 30; x < 196; ++x) {
        if (canvas->picture().pixel(x, y) == frame.pixel(x, y)) continue;
        written = true;
        QVERIFY2(x > 129 && x < 193, qPrintable(QString("%1,%2").arg(x).arg(y)));
      }
    QVERIFY(written);
    QVERIFY(textsAt(*canvas, 88).contains("224:13"));
  }

  void aLongNameIsCutToThePage() {
    // A long name is cut so that 科室, 床号 and 住院号 stay on the page.
    ChartPageInputs in = inputs();
    in.patientName = QString("O'Neil \"小王\" ") + QString(200, 'A');
    page().DrawChartFrame(in);
    const QStringList line = textsAt(*canvas, 70);
    QCOMPARE(line.size(), 1);
    QVERIFY(line.first().startsWith("30:姓名:O'Neil"));
    QVERIFY(line.first().contains("…              科室:内科               床号:12"));
    QVERIFY(line.first().endsWith("住院号:100"));
    // Nothing of the line right of the border's right edge at x 590.
    QVERIFY(!anyPixel(canvas->picture(), QRect(592, 60, 28, 25), kBlack));
  }

  // Rows are drawn in the order of their day and slot, whatever order they
  // come in (rows of the other grids carry no sort keys); two stored rows of
  // one slot show as one, each value from the newest row that holds it.
  void rowsDrawnBySlotOneSlotOnce() {
    auto withId = [](ChartRow r, int id) {
      r.insert("编号", QString::number(id));
      return r;
    };
    // A 外出 at 下4 read before the day's readings still breaks the curve
    // between 上8 and 下8.
    draw({row(2, "下4", {{"事项2", "外出"}}),
          row(2, "上8", {{"体温1", "37.0"}, {"体温类型", "口温"}, {"脉搏", "80"}}),
          row(2, "下8", {{"体温1", "39.0"}, {"体温类型", "口温"}, {"脉搏", "120"}})});
    QCOMPARE(at(243, 345), kBlue);  // day 2, 下8, 39 ℃
    for (int x = 210 + 6; x < 243 - 6; ++x)
      QVERIFY2(!anyPixel(canvas->picture(), QRect(x, 340, 1, 100), kBlue),
               qPrintable(QString::number(x)));
    // Two rows of day 3's 上8: the newer one's temperature with its kind
    // (not the older one's 38.5 or its oral dot), the older one's pressure
    // and event, which the newer row lacks; one respiration, the newer.
    init();
    draw({withId(row(3, "上8", {{"体温1", "37.0"}, {"体温类型", "腋温"}, {"呼吸", "20"}}), 9),
          withId(row(3, "上8",
                     {{"体温1", "38.5"},
                      {"体温类型", "口温"},
                      {"呼吸", "18"},
                      {"血压", "120/80"},
                      {"事项1", "手术"}}),
                 5)});
    const int x = 276;                    // day 3, 上8
    QCOMPARE(at(x + 3, 445 - 3), kBlue);  // a cross's arm at 37 ℃
    QVERIFY(!anyPixel(canvas->picture(), QRect(x - 4, 370 - 4, 9, 9), kBlue));  // none at 38.5 ℃
    QCOMPARE(textsAt(*canvas, 646), QStringList({QString("%1:20").arg(x - 3)}));
    QVERIFY(textsAt(*canvas, 656).isEmpty());
    QCOMPARE(textsAt(*canvas, 669), QStringList({QString("263:120/80")}));
    QCOMPARE(slotRows({withId(row(3, "上8", {{"体温1", "37.0"}}), 9),
                       withId(row(3, "上8", {{"事项1", "手术"}}), 5)})
                 .size(),
             1);
    // A row with no day or no slot of the six has no place: not drawn.
    init();
    draw({row(2, "中午", {{"体温1", "39.0"}, {"体温类型", "口温"}}),
          ChartRow{{"日期", ""}, {"时刻", "上4"}, {"体温1", "39.0"}, {"体温类型", "口温"}}});
    QVERIFY(!state.rowDrawn);
    QVERIFY(!anyPixel(canvas->picture(), QRect(128, 280, 462, 30), kBlue));
  }

  // The days at a week's end and start fall on their own page and place:
  // stay day 7 is the last of page 1, day 8 the first of page 2, day 14 the
  // last of page 2.
  void stayDaysAtTheWeekBoundaries_data() {
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("x");  // the 上4 slot's centre
    QTest::addColumn<QString>("firstDay");
    QTest::addColumn<QString>("lastDay");  // place:text of the page's seventh day
    QTest::newRow("day 1") << 1 << 1 << 133 << "1"
                           << "558:7";
    QTest::newRow("day 7") << 7 << 1 << 529 << "1"
                           << "558:7";
    QTest::newRow("day 8") << 8 << 2 << 133 << "8"
                           << "554:14";
    QTest::newRow("day 14") << 14 << 2 << 529 << "8"
                            << "554:14";
    QTest::newRow("day 15") << 15 << 3 << 133 << "15"
                            << "554:21";
  }
  void stayDaysAtTheWeekBoundaries() {
    QFETCH(int, day);
    QFETCH(int, page);
    QFETCH(int, x);
    QFETCH(QString, firstDay);
    QFETCH(QString, lastDay);
    const QList<ChartRow> rows = {row(day, "上4", {{"脉搏", "80"}})};
    for (int other : {page - 1, page + 1}) {
      if (other < 1) continue;
      draw(rows, QString::number(other));
      QVERIFY2(!state.rowDrawn, qPrintable(QString::number(other)));
    }
    draw(rows, QString::number(page));
    QVERIFY(state.rowDrawn);
    QCOMPARE(at(x, 445), kRed);
    // The day row names the page's seven stay days.
    QStringList days = textsAt(*canvas, 108);
    days.removeAll("55:住院日数");
    QCOMPARE(days.first().section(':', 1), firstDay);
    QCOMPARE(days.last(), lastDay);
  }

  void rowsOffThePageAreNotDrawn() {
    draw({row(8, "上4", {{"脉搏", "80"}})});
    QVERIFY(!state.rowDrawn);
    QCOMPARE(at(133, 450), kWhite);  // where the dot would be
  }
};

QTEST_MAIN(TstChartDrawing)
#include "tst_chart_drawing.moc"
