#include "chart/chart_canvas.h"

#include <QMouseEvent>
#include <QPainter>

#include "chart/chart_geometry.h"

namespace chart {

QFont panelFont(int points, bool bold) {
  QFont f(QStringLiteral("宋体"));
  // The character height the platform asks for: points × 96 / 72, rounded.
  f.setPixelSize(qMax(1, (points * 96 + 36) / 72));
  f.setBold(bold);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

ChartCanvas::ChartCanvas(QWidget* parent) : QWidget(parent), image_(kPageWidth, kPageHeight, QImage::Format_RGB32) {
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
  QPainter p(&image_);
  p.setPen(textColor);
  p.setFont(panelFont(fontSize, fontBold));
  p.setBackgroundMode(Qt::TransparentMode);
  QString shown = value;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  p.drawText(QRect(x, y, 4000, 4000), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, shown);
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
