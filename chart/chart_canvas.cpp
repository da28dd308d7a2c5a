#include "chart/chart_canvas.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "chart/chart_geometry.h"

namespace chart {

namespace {
// Pixel size from which the panel's face has glyphs drawn for the pixel grid.
constexpr int kSmallestPixelGlyphs = 11;
// Characters whose pixel-grid glyphs fall apart at the panel's sizes (the
// strokes of 次 come out as loose dots): they are drawn smoothed instead.
const QString kBrokenPixelGlyphs = QStringLiteral("次");
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;

QString shownText(const QString& value) {
  QString shown = value;
  return shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

bool hasBrokenGlyph(const QString& text) {
  for (const QChar c : text)
    if (kBrokenPixelGlyphs.contains(c)) return true;
  return false;
}

QPen stepPen(const DrawStep& s) {
  return QPen(s.pen, s.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}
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

void ChartCanvas::record(const DrawStep& step) { steps_.append(step); }

void ChartCanvas::clear(const QRect& area) {
  QPainter p(&image_);
  p.fillRect(area, Qt::white);
  if (area.contains(image_.rect())) {
    texts_.clear();
    steps_.clear();
  }
  DrawStep s;
  s.kind = DrawStep::Clear;
  s.area = area;
  record(s);
  update(area);
}

void ChartCanvas::line(int x1, int y1, int x2, int y2) {
  DrawStep s;
  s.kind = DrawStep::Line;
  s.line = QLine(x1, y1, x2, y2);
  s.pen = penColor;
  s.penWidth = penWidth;
  record(s);
  QPainter p(&image_);
  p.setPen(stepPen(s));
  p.drawLine(s.line);
  update();
}

void ChartCanvas::rectangle(int x1, int y1, int x2, int y2) {
  DrawStep s;
  s.kind = DrawStep::Rectangle;
  s.area = QRect(QPoint(x1, y1), QPoint(x2, y2));
  s.pen = penColor;
  s.penWidth = penWidth;
  record(s);
  QPainter p(&image_);
  p.setPen(stepPen(s));
  p.setBrush(Qt::white);
  p.drawRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
  update();
}

void ChartCanvas::ellipse(int x1, int y1, int x2, int y2) {
  DrawStep s;
  s.kind = DrawStep::Ellipse;
  s.area = QRect(QPoint(x1, y1), QPoint(x2, y2));
  s.pen = penColor;
  s.penWidth = penWidth;
  record(s);
  QPainter p(&image_);
  p.setPen(QPen(penColor, penWidth));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x1, y1, x2 - x1, y2 - y1));
  update();
}

void ChartCanvas::text(int x, int y, const QString& value) {
  const DrawnText drawn{QPoint(x, y), value, textColor, fontSize};
  texts_.append(drawn);
  DrawStep s;
  s.kind = DrawStep::Text;
  s.text = drawn;
  s.bold = fontBold;
  record(s);
  const QString shown = shownText(value);
  const QFont font = panelFont(fontSize, fontBold);
  if (font.pixelSize() < kSmallestPixelGlyphs) {
    // The face has glyphs drawn for the pixel grid from 11 px up; below that
    // its outlines forced onto whole pixels lose their shapes (0 reads as D)
    // and the small values of the lower rows cannot be read.
    paintSmoothed(shown, font, x, y);
  } else if (!hasBrokenGlyph(shown)) {
    QPainter p(&image_);
    p.setPen(textColor);
    p.setFont(font);
    p.setBackgroundMode(Qt::TransparentMode);
    p.drawText(QRect(x, y, 4000, 4000), kTextFlags, shown);
  } else {
    // The rest of the text keeps its crisp pixel glyphs; only the characters
    // that break apart are drawn smoothed, each in its own place.
    const QFontMetrics fm(font);
    const QStringList lines = shown.split(QLatin1Char('\n'));
    QPainter p(&image_);
    p.setPen(textColor);
    p.setFont(font);
    for (int l = 0; l < lines.size(); ++l) {
      const QString& line = lines[l];
      const int top = y + l * fm.lineSpacing();
      int start = 0;
      for (int i = 0; i <= line.size(); ++i) {
        if (i < line.size() && !kBrokenPixelGlyphs.contains(line[i])) continue;
        if (i > start)
          p.drawText(QRect(x + fm.horizontalAdvance(line.left(start)), top, 4000, 4000), kTextFlags,
                     line.mid(start, i - start));
        if (i < line.size()) {
          p.end();
          paintSmoothed(line.mid(i, 1), font, x + fm.horizontalAdvance(line.left(i)), top);
          p.begin(&image_);
          p.setPen(textColor);
          p.setFont(font);
        }
        start = i + 1;
      }
    }
  }
  update();
}

void ChartCanvas::paintSmoothed(const QString& shown, const QFont& font, int x, int y) {
  // Drawn smoothed, with the smoothing's faint edge doubled so that the
  // strokes keep the text's plain colour where they are whole.
  QFont smooth = font;
  smooth.setStyleStrategy(QFont::PreferAntialias);
  // Only the text's own box, with a margin for strokes that overhang it.
  const QRect box = QFontMetrics(smooth)
                        .boundingRect(QRect(x, y, 4000, 4000), kTextFlags, shown)
                        .adjusted(-2, -2, 2, 2)
                        .intersected(image_.rect());
  if (box.isEmpty()) return;
  QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.translate(-box.topLeft());
    p.setPen(Qt::black);
    p.setFont(smooth);
    p.drawText(QRect(x, y, 4000, 4000), kTextFlags, shown);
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

void ChartCanvas::replay(QPainter& p) const {
  p.save();
  p.setClipRect(QRect(0, 0, kPageWidth, kPageHeight), Qt::IntersectClip);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  p.setBackgroundMode(Qt::TransparentMode);
  p.fillRect(QRect(0, 0, kPageWidth, kPageHeight), Qt::white);
  for (const DrawStep& s : steps_) {
    // The panel draws its thinnest pen one pixel wide; so does the sheet.
    DrawStep step = s;
    step.penWidth = qMax(1, s.penWidth);
    switch (s.kind) {
      case DrawStep::Clear:
        p.fillRect(s.area, Qt::white);
        break;
      case DrawStep::Line:
        p.setPen(stepPen(step));
        p.drawLine(QLineF(s.line));
        break;
      case DrawStep::Rectangle:
        p.setPen(stepPen(step));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s.area.left(), s.area.top(), s.area.width() - 1, s.area.height() - 1));
        break;
      case DrawStep::Ellipse:
        p.setPen(QPen(s.pen, step.penWidth));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(s.area.left(), s.area.top(), s.area.width() - 1, s.area.height() - 1));
        break;
      case DrawStep::Text: {
        QFont font = panelFont(s.text.size, s.bold);
        font.setStyleStrategy(QFont::PreferAntialias);
        p.setFont(font);
        p.setPen(s.text.colour);
        p.drawText(QRectF(s.text.at.x(), s.text.at.y(), 4000, 4000), kTextFlags,
                   shownText(s.text.text));
        break;
      }
    }
  }
  p.restore();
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
