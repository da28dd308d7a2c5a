#pragma once
// 体温画板: a drawing panel that keeps what is drawn on it (a picture of the
// page's size) and draws with the pen, text colour and font that the drawing
// routines set, as the panel of the platform did. It also keeps the drawing
// itself, so that the page can be drawn again on a printer at the printer's
// own resolution.

#include <QColor>
#include <QImage>
#include <QLine>
#include <QRect>
#include <QWidget>

class QPainter;

namespace chart {

// A text written on the panel, kept so that what a drawing wrote can be read back.
struct DrawnText {
  QPoint at;
  QString text;
  QColor colour;
  int size = 0;
};

// One drawing step on the panel, in page pixels.
struct DrawStep {
  enum Kind { Clear, Line, Rectangle, Ellipse, Text };
  Kind kind = Clear;
  QRect area;  // Clear: the area; Rectangle, Ellipse: the box (x1, y1)–(x2, y2)
  QLine line;
  QColor pen;
  int penWidth = 1;
  DrawnText text;
  bool bold = false;
};

class ChartCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit ChartCanvas(QWidget* parent = nullptr);

  const QImage& picture() const { return image_; }
  // The texts written since the whole page was last cleared, in order.
  const QList<DrawnText>& drawnTexts() const { return texts_; }
  // The steps drawn since the whole page was last cleared, in order.

  // Draws the page again with `painter`, whose coordinates are page pixels
  // (scaled as the device needs): lines, marks and texts at the device's own
  // resolution, texts as text.
  void replay(QPainter& painter) const;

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
  void record(const DrawStep& step);
  void paintSmoothed(const QString& shown, const QFont& font, int x, int y);

  QImage image_;
  QList<DrawnText> texts_;
  QList<DrawStep> steps_;
};

// The panel's font: 宋体 at a size in points on a 96-dpi panel.
QFont panelFont(int points, bool bold);

}  // namespace chart
