#pragma once
// The numbers of the temperature chart as pure functions: the window's layout
// on resize, the scroll bar, the chart page's coordinates, the time slots and
// the printed sheet. The window and the painters only apply what these give.

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>

#include "platform/ui/unit_geometry.h"

namespace chart {

// Size of the chart page (the canvas) and of the box that carries it.
inline constexpr int kPageWidth = 620;
inline constexpr int kPageHeight = 868;
inline constexpr int kShadowWidth = 635;
inline constexpr int kShadowHeight = 882;

// The scroll bar's thumb as the resize sets it up, and how far the page can
// move under it.
struct ThumbLayout {
  int height = 20;
  int top = 20;
  int gripTop = 20;
  bool visible = true;
  int pageStart = 20;   // the page's top at the start position
  int pageTravel = 0;   // how far the page can move up from there
  int thumbTravel = 0;  // how far the thumb can move down from 21
  // Page pixels moved per pixel of thumb travel (0 when the page fits).
  double ratio = 0;
};

// The resize of the window: `current` holds the units' present rectangles
// (their unchanged parts are kept), `client` the window's client size.
wb::UnitRects layoutChartWindow(const wb::UnitRects& current, QSize client);
// The thumb for a bar of `barHeight` over a frame of `frameHeight` whose
// page starts at `pageStart` (the resize's place for it).
ThumbLayout layoutThumb(int barHeight, int frameHeight, int pageStart = 20);

// Where the thumb, the grip and the page stand when the page has moved
// `offset` page pixels up from its start; the offset is held within the
// page's travel, so the page's top stays between its start and the place
// where its bottom is 20 pixels above the frame's bottom.
struct ScrollPosition {
  double offset = 0;
  int thumbTop = 21;
  int gripTop = 21;
  int pageTop = 20;
};
ScrollPosition scrollPosition(double offset, const ThumbLayout& thumb);

// Chart page coordinates.
int slotX(int k, int s);  // centre of slot s (0-5) of day place k (1-7)
// The curve area, between the 时间 row's bottom line and the 呼吸 row's top
// line. A value beyond it is drawn at its edge, its mark wholly inside: the
// largest mark (a ring of radius 5 drawn with a 2-pixel pen) reaches 6
// pixels from its centre, and one more keeps it off the border lines.
inline constexpr int kCurveTop = 165;
inline constexpr int kCurveBottom = 646;
inline constexpr int kMarkReach = 7;
int temperatureY(double celsius);              // 42 ℃ → 195, 35 ℃ → 545
int pulseY(double beats);                      // 180 → 195, 20 → 595
int dayX(int k);                               // one-value rows: (k − 1) × 66 + 132
int bloodPressureDayX(int k);                  // (k − 1) × 66 + 148, 542 on day 7
int centredDayTextX(int i, int bytes, int d);  // a text centred in day i of the page

// Days, pages and places.
QDateTime midnight(const QDateTime& value);
// Whole days from `from` to `to`, times of day dropped.
int wholeDays(const QDateTime& from, const QDateTime& to);
int stayDay(const QDateTime& admission, const QDateTime& rowDate);  // the admission day is 1
int pageOfStayDay(int stayDay);  // 1-based page a day of stay falls on
int dayPlace(int stayDay);       // 1-7 on its page
// floor((days + 1) / 7); −1 (no page) for an admission on a later day than `today`.
int lastPageIndex(double daysSinceAdmission, bool admittedAfterToday = false);
// A page number held on the stay's pages: 1 to lastPageIndex + 1 (1 also
// when the stay has no page yet).
int boundedPage(int page, int lastPageIndex);

// Time slots: 上4 上8 上12 下4 下8 下12.
QString slotForHour(int hour);
int slotNumber(const QString& slot);          // 1-6, 0 for any other text
QString slotColumnText(const QString& slot);  // "0"-"5", any other text unchanged

// Where a value of a lower row (呼吸 to 其他) is written: on one line at
// `size` with its top left at (x, y) as the row puts it, and all of it
// between x and `right` (exclusive) and between `top` and `bottom`, clear
// of the lines around it. The one rule of a value's place: the page draws
// each value inside it, and entry takes only what can be written there.
struct RowPlace {
  int x = 0, y = 0, size = 8;
  int right = 0, top = 0, bottom = 0;
  bool operator==(const RowPlace&) const = default;
};
// The place of a value of `column` (a 体温单 column) on day place k (1–7),
// in time slot `slot` (0–5); the respiration at the height it alternates to.
RowPlace lowerRowPlace(const QString& column, int k, int slot, int respirationY = 646);
// Whether `column` is written in a lower row of the page.
bool isLowerRowColumn(const QString& column);
// Whether values of `column` in two slots of one day would be written in one
// place (a 体重 of any slot, a 血压 of the morning's four slots): the place
// holds one value a day.
bool sharePlace(const QString& column, int slotA, int slotB);

// What the chart's scale can show of a reading drawn on the curves (体温1,
// 体温2, 脉搏, 心率): a value outside is no reading the chart can draw at its
// value. A temperature from 25 ℃ up to 35 ℃ is drawn on the 35 ℃ line with
// its arrow; the cooled value has no arrow and keeps to the scale.
struct ReadingRange {
  double low = 0, high = 0;
  QString unit;
  bool valid() const { return high > low; }
  bool holds(double value) const;
};
ReadingRange readingRange(const QString& column);  // invalid for any other column

// The printed sheet for a paper format: sheet size and picture rectangle in
// tenths of a millimetre; an empty sheet for any other format.
struct PrintLayout {
  QSize sheet;
  QRect picture;
  bool valid() const { return !sheet.isEmpty(); }
};
PrintLayout printLayoutFor(const QString& paperField);

}  // namespace chart
