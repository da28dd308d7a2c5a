#include "chart/chart_canvas.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "chart/chart_geometry.h"

namespace chart {

namespace {
// Pixel size from which the panel's face has glyphs drawn for the pixel grid.
constexpr int kSmallestPixelGlyphs = 11;
}  // namespace

QFont panelFont(int points, bool bold) {
  QFont f(QStringLiteral("宋体"));
  // The character height the platform asks for: points × 96 / 72, rounded.
  f.setPixelSize(qMax(1, (points * 96 + 36) / 72));
  f.setBold(bold);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

ChartCanvas::ChartCanvas(QWidget* parent)
    : QWidget(parent), image_(kPageWidth, kPageHeight, QImage::Format_RGB32) {
  image_.fill(Qt::white);
  setFixedSize(kPageWidth, kPageHeight);
}

void ChartCanvas::clear(const QRect& area) {
  QPainter p(&image_);
  p.fillRect(area, Qt::white);
  if (area.contains(image_.rect())) texts_.clear();
  update(area);
}

void ChartCanvas::line(int x1, int y1, int x2, int y2) {
  QPainter p(&image_);
  p.setPen(QPen(penColor, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawLine(x1, y1, x2, y2);
  update();
}

void ChartCanvas::rectangle(int x1, int y1, int x2, int y2) {
  QPainter p(&image_);
  p.setPen(QPen(penColor, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::white);
  p.drawRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
  update();
}

void ChartCanvas::ellipse(int x1, int y1, int x2, int y2) {
  QPainter p(&image_);
  p.setPen(QPen(penColor, penWidth));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x1, y1, x2 - x1, y2 - y1));
  update();
}

void ChartCanvas::text(int x, int y, const QString& value) {
  texts_.append(DrawnText{QPoint(x, y), value, textColor, fontSize});
  QString shown = value;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QFont font = panelFont(fontSize, fontBold);
  if (font.pixelSize() >= kSmallestPixelGlyphs) {
    QPainter p(&image_);
    p.setPen(textColor);
    p.setFont(font);
    p.setBackgroundMode(Qt::TransparentMode);
    p.drawText(QRect(x, y, 4000, 4000), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, shown);
  } else {
    // The face has glyphs drawn for the pixel grid from 11 px up; below that
    // its outlines forced onto whole pixels lose their shapes (0 reads as D)
    // and the small values of the lower rows cannot be read. Those are drawn
    // smoothed, with the smoothing's faint edge doubled so that the strokes
    // keep the text's plain colour where they are whole.
    QFont smooth = font;
    smooth.setStyleStrategy(QFont::PreferAntialias);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    // Only the text's own box, with a margin for strokes that overhang it.
    const QRect box = QFontMetrics(smooth)
                          .boundingRect(QRect(x, y, 4000, 4000), flags, shown)
                          .adjusted(-2, -2, 2, 2)
                          .intersected(image_.rect());
    if (box.isEmpty()) {
      update();
      return;
    }
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
      QPainter p(&layer);
      p.translate(-box.topLeft());
      p.setPen(Qt::black);
      p.setFont(smooth);
      p.drawText(QRect(x, y, 4000, 4000), flags, shown);
    }
    const QRgb colour = textColor.rgb();
    for (int row = 0; row < layer.height(); ++row) {
      const QRgb* from = reinterpret_cast<const QRgb*>(layer.constScanLine(row));
      QRgb* to = reinterpret_cast<QRgb*>(image_.scanLine(box.top() + row)) + box.left();
      for (int col = 0; col < layer.width(); ++col) {
        const int a = qMin(255, 2 * qAlpha(from[col]));
        if (a == 0) continue;
        auto mix = [a](int fg, int bg) { return (fg * a + bg * (255 - a)) / 255; };
        to[col] = qRgb(mix(qRed(colour), qRed(to[col])), mix(qGreen(colour), qGreen(to[col])),
                       mix(qBlue(colour), qBlue(to[col])));
      }
    }
  }
  update();
}

void ChartCanvas::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.drawImage(event->rect(), image_, event->rect());
}

void ChartCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Q_EMIT leftButtonDown();
  QWidget::mousePressEvent(event);
}

}  // namespace chart
