#include "chart/chart_geometry.h"

#include <cmath>

namespace chart {

namespace {
QRect at(const wb::UnitRects& r, const char* name) { return r.value(QString::fromUtf8(name)); }
void put(wb::UnitRects& r, const char* name, int left, int top, int width, int height) {
  r.insert(QString::fromUtf8(name), QRect(left, top, width, height));
}
}  // namespace

wb::UnitRects layoutChartWindow(const wb::UnitRects& current, QSize client) {
  wb::UnitRects r = current;
  const int W = client.width(), H = client.height();
  put(r, "体温外形框", 2, 2, W - 4, H - 4);
  const QRect outer = at(r, "体温外形框");
  const QRect tabs0 = at(r, "体温选择夹");
  put(r, "体温选择夹", tabs0.left(), tabs0.top(), outer.width() - 2, outer.height() - 4);
  const QRect tabs = at(r, "体温选择夹");
  put(r, "边线框", 0, 30, outer.width(), outer.height() - 32);
  const QRect border = at(r, "边线框");
  put(r, "体温滚动框", 1, 2, border.width() - 2, border.height() - 2);
  const QRect frame = at(r, "体温滚动框");
  int x0 = static_cast<int>(std::floor((frame.width() - 645) / 2.0));
  if (x0 < 6) x0 = 5;
  int y0 = static_cast<int>(std::floor((frame.height() - 922) / 2.0));
  if (y0 < 21) y0 = 20;
  put(r, "阴影框", x0, y0, kShadowWidth, kShadowHeight);
  put(r, "体温画板", 0, 0, kPageWidth, kPageHeight);
  const QRect bar0 = at(r, "体温滚动条");
  put(r, "体温滚动条", frame.width() - 22, 1, bar0.width(), frame.height() - 2);
  for (const char* grid : {"体温表格", "数据表格", "事项表格"}) {
    const QRect g = at(r, grid);
    put(r, grid, g.left(), g.top(), tabs.width() - 2, tabs.height() - 60);
  }
  for (const char* label : {"数据提示标签", "事项提示标签"}) {
    const QRect l = at(r, label);
    put(r, label, l.left(), l.top(), tabs.width() - 120, l.height());
  }
  const QRect notes = at(r, "说明编辑框");
  put(r, "说明编辑框", notes.left(), notes.top(), tabs.width() - 2, tabs.height() - 34);
  const QRect bar1 = at(r, "体温滚动条");
  put(r, "体温滚动条", frame.width() - 20, 0, bar1.width(), frame.height());
  const QRect bar = at(r, "体温滚动条");
  const QRect down = at(r, "下按钮");
  put(r, "下按钮", down.left(), bar.height() - 21, down.width(), down.height());
  return r;
}

ThumbLayout layoutThumb(int barHeight, int frameHeight, int pageStart) {
  ThumbLayout t;
  const int track = barHeight - 40;
  // A frame with no height shows nothing of the page: the smallest thumb.
  const int thumb =
      frameHeight > 0 ? static_cast<int>(std::floor(track / (double(kShadowHeight) / frameHeight)))
                      : 0;
  if (thumb < 20) {
    t.height = 20;
  } else if (thumb > track) {
    t.height = 20;
    t.visible = false;
  } else {
    t.height = thumb;
  }
  t.top = 20;
  t.gripTop = static_cast<int>(t.top + (t.height - 20) / 2.0 + 2);
  // The page moves from its start until its bottom is 20 above the frame's
  // bottom; the thumb from 21 until it is 21 above the bar's bottom. The
  // ratio between the two travels keeps every step in proportion (a whole
  // number of pixels would make it 0 or negative for most heights).
  t.pageStart = pageStart;
  t.pageTravel = qMax(0, pageStart + kShadowHeight + 20 - frameHeight);
  // A hidden thumb stands for a page that (nearly) fits: it has no travel.
  t.thumbTravel = t.visible ? qMax(0, barHeight - 21 - t.height - 21) : 0;
  // A bar too short for the thumb to travel still scrolls: one step then
  // goes from one end of the page to the other.
  t.ratio = t.pageTravel == 0 ? 0 : double(t.pageTravel) / qMax(1, t.thumbTravel);
  return t;
}

ScrollPosition scrollPosition(double offset, const ThumbLayout& t) {
  ScrollPosition p;
  p.offset = std::isfinite(offset) ? qBound(0.0, offset, double(t.pageTravel)) : 0.0;
  p.pageTop = t.pageStart - static_cast<int>(std::lround(p.offset));
  p.thumbTop = 21 + (t.pageTravel == 0
                         ? 0
                         : static_cast<int>(std::lround(p.offset * t.thumbTravel / t.pageTravel)));
  p.gripTop = static_cast<int>(p.thumbTop + (t.height - 20) / 2.0 + 2);
  return p;
}

int slotX(int k, int s) { return (k - 1) * 66 + 11 * s + 133; }

namespace {
// 645 less a height; a stored value far beyond any chart (1e300) stays a
// place far off the page instead of an int it cannot be.
int below645(double height) {
  const double h = std::floor(height + 1e-9);
  if (!(h > -1e6)) return 645 + 1000000;
  if (h > 1e6) return 645 - 1000000;
  return 645 - static_cast<int>(h);
}

int curveY(int y) { return qBound(kCurveTop + kMarkReach, y, kCurveBottom - kMarkReach); }
}  // namespace

int temperatureY(double celsius) { return curveY(below645((celsius - 33) * 50)); }

int pulseY(double beats) { return curveY(below645(beats / 20 * 50)); }

int dayX(int k) { return (k - 1) * 66 + 132; }

int bloodPressureDayX(int k) { return k == 7 ? 542 : (k - 1) * 66 + 148; }

int centredDayTextX(int i, int bytes, int d) {
  return static_cast<int>(std::floor(128 + (i - 1) * 66 + (66 - bytes * 8) / 2.0)) + d;
}

QDateTime midnight(const QDateTime& value) { return QDateTime(value.date(), QTime(0, 0)); }

int wholeDays(const QDateTime& from, const QDateTime& to) {
  return static_cast<int>(from.date().daysTo(to.date()));
}

int stayDay(const QDateTime& admission, const QDateTime& rowDate) {
  return wholeDays(admission, rowDate) + 1;
}

int pageOfStayDay(int day) {
  // Cut towards zero, as the page test does: the six days before admission
  // still count as page 1.
  return (day - 1) / 7 + 1;
}

int dayPlace(int day) {
  const int k = day % 7;
  return k == 0 ? 7 : k;
}

int lastPageIndex(double days, bool admittedAfterToday) {
  if (admittedAfterToday) return -1;
  // Within the admission day the page count is one, also before its hour.
  return qMax(0, static_cast<int>(std::floor((days + 1) / 7)));
}

int boundedPage(int page, int lastPageIndex) { return qBound(1, page, qMax(1, lastPageIndex + 1)); }

QString slotForHour(int hour) {
  if (hour >= 3 && hour <= 6) return QStringLiteral("上4");
  if (hour >= 7 && hour <= 10) return QStringLiteral("上8");
  if (hour >= 11 && hour <= 14) return QStringLiteral("上12");
  if (hour >= 15 && hour <= 18) return QStringLiteral("下4");
  if (hour >= 19 && hour <= 22) return QStringLiteral("下8");
  return QStringLiteral("下12");
}

int slotNumber(const QString& slot) {
  static const QStringList slots = {"上4", "上8", "上12", "下4", "下8", "下12"};
  return static_cast<int>(slots.indexOf(slot)) + 1;
}

QString slotColumnText(const QString& slot) {
  const int n = slotNumber(slot);
  return n > 0 ? QString::number(n - 1) : slot;
}

RowPlace lowerRowPlace(const QString& column, int k, int slot, int respirationY) {
  // Each value stays between its row's lines and inside its day: up to the
  // day's right line (2 px wide, ending on the line's own x), on the seventh
  // day the page's border (2 px on x 588 and 589).
  const int dayLeft = 128 + (k - 1) * 66;
  const int dayRight = k == 7 ? 588 : dayLeft + 66 - 1;
  const int dx = k == 7 ? 536 : dayX(k);
  // A line of text reaches a pixel below its box; the row's lines stay clear.
  auto inRow = [&](int x, int rowLine, int size) {
    return RowPlace{x, rowLine + 6, size, dayRight, rowLine + 1, rowLine + 19};
  };
  if (column == QStringLiteral("呼吸")) {
    // Each number in its own slot, between the slot's lines (1 px wide, the
    // noon line after 上12 2 px ending on its x, the day's line after 下12):
    // neighbours alternate up and down but never run into each other.
    const int s = qBound(0, slot, 5);
    const int slotRight = dayLeft + 11 * (s + 1);
    const int right = s == 5 ? dayRight : s == 2 ? slotRight - 1 : slotRight;
    return {slotX(k, s) - 3, respirationY, 6, right, 647, 665};
  }
  if (column == QStringLiteral("血压")) {
    // The morning's value ends where the evening's begins.
    const int bx = bloodPressureDayX(k);
    return slot >= 4 ? RowPlace{bx + 15, 673, 7, dayRight, 667, 685}
                     : RowPlace{bx - 17, 669, 7, bx + 14, 667, 685};
  }
  if (column == QStringLiteral("总入量")) return inRow(dx + 20, 686, 8);
  if (column == QStringLiteral("大便次数")) return inRow(dx + 20, 706, 8);
  if (column == QStringLiteral("小便次数")) return inRow(dx + 20, 726, 8);
  if (column == QStringLiteral("总出量")) return inRow(dx + 20, 746, 8);
  if (column == QStringLiteral("体重")) return inRow(dx + 20, 766, 8);
  if (column == QStringLiteral("药物过敏")) return inRow((k == 7 ? 526 : dayX(k)) - 2, 786, 8);
  if (column == QStringLiteral("扩展1")) {
    // The last row ends on the border's 2 px at y 829.
    RowPlace place = inRow(dx - 2, 806, 7);
    place.bottom = 827;
    return place;
  }
  return {};
}

bool isLowerRowColumn(const QString& column) { return lowerRowPlace(column, 1, 0).right > 0; }

bool sharePlace(const QString& column, int slotA, int slotB) {
  return isLowerRowColumn(column) &&
         lowerRowPlace(column, 1, slotA) == lowerRowPlace(column, 1, slotB);
}

bool ReadingRange::holds(double value) const {
  return valid() && value >= low - 0.0000001 && value <= high + 0.0000001;
}

ReadingRange readingRange(const QString& column) {
  if (column == QStringLiteral("体温1")) return {25, 42, QStringLiteral("℃")};
  if (column == QStringLiteral("体温2")) return {34, 42, QStringLiteral("℃")};
  if (column == QStringLiteral("脉搏") || column == QStringLiteral("心率"))
    return {20, 180, QStringLiteral("次/分")};
  return {};
}

PrintLayout printLayoutFor(const QString& paperField) {
  if (paperField == QStringLiteral("B5数据")) return {QSize(1850, 2670), QRect(10, 0, 1750, 2520)};
  if (paperField == QStringLiteral("A4数据")) return {QSize(2100, 2970), QRect(10, 50, 2000, 2820)};
  return {};
}

}  // namespace chart
