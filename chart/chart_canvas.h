#pragma once
// 体温画板: a drawing panel that keeps what is drawn on it (a picture of the
// page's size) and draws with the pen, text colour and font that the drawing
// routines set, as the panel of the platform did.

#include <QColor>
#include <QImage>
#include <QWidget>

namespace chart {

// A text written on the panel, kept so that what a drawing wrote can be read back.
struct DrawnText {
  QPoint at;
  QString text;
  QColor colour;
  int size = 0;
};

class ChartCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit ChartCanvas(QWidget* parent = nullptr);

  const QImage& picture() const { return image_; }
  // The texts written since the whole page was last cleared, in order.
  const QList<DrawnText>& drawnTexts() const { return texts_; }

  // Drawing state; each value stays set for whatever draws next.
  int penWidth = 1;
  QColor penColor = Qt::black;
  QColor textColor = Qt::black;
  int fontSize = 9;  // points on the 96-dpi panel
  bool fontBold = false;

  void clear(const QRect& area);  // to the background (white)
  void line(int x1, int y1, int x2, int y2);
  void rectangle(int x1, int y1, int x2, int y2);
  // An ellipse in the box (x1, y1)–(x2, y2), filled white inside its outline.
  void ellipse(int x1, int y1, int x2, int y2);
  // Text with its top left at (x, y); a CR or LF starts a new line below.
  void text(int x, int y, const QString& text);

 Q_SIGNALS:
  void leftButtonDown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage image_;
  QList<DrawnText> texts_;
};

// The panel's font: 宋体 at a size in points on a 96-dpi panel.
QFont panelFont(int points, bool bold);

}  // namespace chart
