#pragma once
// A label of several lines of plain text whose lines stand apart and whose
// whole text can be read in its fixed place. The program's face (宋体, 9
// points, 12 pixels a line) draws some glyphs a pixel beyond its own line
// height, so lines set at that height touch and run into each other; here a
// line takes a little more. When the text wraps to more lines than the label
// holds, a scroll bar shows at its right and the wheel scrolls it.
//
// text() stays the plain text that was set, line breaks as "\n" (a CR LF or a
// lone CR breaks a line too); the label always wraps and aligns to the top
// left.

#include <QLabel>
#include <QTextDocument>

class QScrollBar;

namespace wb {

class LinesApartLabel : public QLabel {
  Q_OBJECT

 public:
  // From the top of one line to the next, in percent of the font's line
  // height: the least that keeps one clear pixel row between the lines of
  // the program's face, so that as many lines as possible fit.
  static constexpr int kLineStep = 120;

  explicit LinesApartLabel(QWidget* parent = nullptr);

  // The height the text takes, laid out at the label's width.
  int textHeight();
  // Shown while the text is taller than the label.
  QScrollBar* scrollBar() const { return bar_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Lays the text out again when it, the font or the width changed since
  // (QLabel::setText tells no one), and shows the scroll bar when needed.
  void layOut();
  void layOutAt(int width);

  QTextDocument document_;
  QString laidOutText_;
  QFont laidOutFont_;
  int laidOutWidth_ = -1;
  QScrollBar* bar_ = nullptr;
};

}  // namespace wb
