#include "admin/bar_chart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace wb {

namespace {

// x taken to p decimal places for p <= 0 (tens for -1, hundreds for -2 …),
// halves away from zero.
qint64 roundToPlaces(qint64 x, int p) {
  qint64 unit = 1;
  for (int i = 0; i < -p; ++i) unit *= 10;
  return (x + unit / 2) / unit * unit;
}

int digits(qint64 x) { return static_cast<int>(QString::number(x).size()); }

qint64 power10(int e) {
  qint64 v = 1;
  for (int i = 0; i < e; ++i) v *= 10;
  return v;
}

}  // namespace

qint64 ValueAxisTop(qint64 m, bool ageChart) {
  m = std::clamp<qint64>(m, 0, 100000000000000LL);
  if (m > 99 && !ageChart) {
    const int L = digits(roundToPlaces(m, -2));
    return roundToPlaces(m, 2 - L) + power10(L - 2);
  }
  const int L = digits(roundToPlaces(m, -1));
  return roundToPlaces(m, 1 - L) + power10(L - 1);
}

BarChart::BarChart(QWidget* parent) : QWidget(parent) {
  series_.resize(1);
  labels_.resize(1);
  series_[0].values.resize(1);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void BarChart::setChartTitle(const QString& title) {
  title_ = title;
  update();
}

void BarChart::setCategoryAxisTitle(const QString& title) {
  axisTitle_ = title;
  update();
}

void BarChart::setShowLegend(bool on) {
  legend_ = on;
  update();
}

void BarChart::setSeriesCount(int n) {
  n = std::clamp(n, 1, kMaxCount);
  if (n == seriesCount()) return;
  series_.resize(n);
  for (Series& s : series_) s.values.resize(categoryCount());
  if (currentSeries_ >= n) currentSeries_ = 0;
  update();
}

void BarChart::setCategoryCount(int n) {
  n = std::clamp(n, 1, kMaxCount);
  if (n == categoryCount()) return;
  // A new set of categories starts empty.
  labels_ = QVector<QString>(n);
  for (Series& s : series_) s.values = QVector<double>(n, 0.0);
  if (currentCategory_ >= n) currentCategory_ = 0;
  update();
}

void BarChart::setCurrentSeries(int i) { currentSeries_ = (i >= 0 && i < seriesCount()) ? i : 0; }

void BarChart::setCurrentCategory(int i) {
  currentCategory_ = (i >= 0 && i < categoryCount()) ? i : 0;
}

void BarChart::setSeriesName(const QString& name) {
  series_[currentSeries_].name = name;
  update();
}

void BarChart::setSeriesColor(const QColor& colour) {
  series_[currentSeries_].colour = colour;
  update();
}

void BarChart::setCategoryLabel(const QString& label) {
  labels_[currentCategory_] = label;
  update();
}

void BarChart::setValue(double v) {
  series_[currentSeries_].values[currentCategory_] = std::clamp(v, 0.0, kMaxValue);
  update();
}

void BarChart::setValueAxisMaximum(double top) {
  axisTop_ = std::clamp(top, 0.0, kMaxValue);
  update();
}

QRect BarChart::plotArea(QSize size, bool legend) {
  const int left = 70, top = 40, right = legend ? 90 : 20, bottom = 56;
  return QRect(left, top, std::max(0, size.width() - left - right),
               std::max(0, size.height() - top - bottom));
}

void BarChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(12);
  p.setFont(f);
  const QRect plot = plotArea(size(), legend_);

  // Title.
  QFont titleFont = f;
  titleFont.setPixelSize(16);
  titleFont.setBold(true);
  p.setFont(titleFont);
  p.setPen(Qt::black);
  p.drawText(QRect(0, 6, width(), 28), Qt::AlignCenter, title_);
  p.setFont(f);
  if (plot.width() <= 0 || plot.height() <= 0) return;

  // Value axis with five divisions, fewer for a small whole top so that
  // counts keep whole ticks.
  const double top = axisTop_ > 0 ? axisTop_ : 1;
  const int divisions = (top < 5 && top == std::floor(top)) ? static_cast<int>(top) : 5;
  p.setPen(QColor(200, 200, 200));
  for (int i = 0; i <= divisions; ++i) {
    const int y =
        plot.bottom() - static_cast<int>(plot.height() * i / static_cast<double>(divisions));
    p.drawLine(plot.left(), y, plot.right(), y);
    p.setPen(Qt::black);
    p.drawText(QRect(0, y - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(top * i / divisions, 'f',
                               top * i / divisions == std::floor(top * i / divisions) ? 0 : 1));
    p.setPen(QColor(200, 200, 200));
  }
  p.setPen(Qt::black);
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  p.drawLine(plot.bottomLeft(), plot.topLeft());

  // Bars: each category gets an equal slot; the series' bars share 70 % of it.
  const int n = categoryCount(), s = seriesCount();
  const double slot = static_cast<double>(plot.width()) / n;
  const double barWidth = std::max(1.0, slot * 0.7 / s);
  for (int c = 0; c < n; ++c) {
    const double slotLeft = plot.left() + slot * c;
    for (int k = 0; k < s; ++k) {
      const double v = std::min(series_[k].values[c], top);
      const int h = static_cast<int>(plot.height() * v / top);
      const QRectF bar(slotLeft + slot * 0.15 + barWidth * k, plot.bottom() - h, barWidth, h);
      p.fillRect(bar, series_[k].colour);
      p.drawRect(bar);
    }
    p.drawText(QRectF(slotLeft, plot.bottom() + 4, slot, 18), Qt::AlignHCenter | Qt::AlignTop,
               labels_[c]);
  }
  p.drawText(QRect(plot.left(), plot.bottom() + 26, plot.width(), 20), Qt::AlignCenter, axisTitle_);

  if (legend_) {
    int y = plot.top();
    for (const Series& ser : series_) {
      p.fillRect(QRect(plot.right() + 12, y + 3, 12, 12), ser.colour);
      p.drawText(QRect(plot.right() + 28, y, 60, 18), Qt::AlignLeft | Qt::AlignVCenter, ser.name);
      y += 20;
    }
  }
}

}  // namespace wb
