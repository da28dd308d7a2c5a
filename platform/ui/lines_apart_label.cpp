/*
 * Draws the label's plain text itself through a private QTextDocument whose every line is set at
 * kLineStep percent of the font's height, instead of letting QLabel paint it. layOut runs lazily
 * from textHeight, paintEvent and resizeEvent, rebuilds or re-wraps only what changed, and sizes
 * the scroll bar whose value paintEvent uses as the vertical offset.
 */
#include "platform/ui/lines_apart_label.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextOption>
#include <QtMath>
#include <QWheelEvent>

namespace wb {

LinesApartLabel::LinesApartLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWordWrap(true);
  document_.setDocumentMargin(0);
  document_.setUndoRedoEnabled(false);
  QTextOption option;
  // Breaking anywhere as a last resort keeps a long run with no word boundary inside the label's
  // width instead of past its edge.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document_.setDefaultTextOption(option);
  bar_ = new QScrollBar(Qt::Vertical, this);
  bar_->hide();
  // Painting offsets the text by the bar's value, so every move of the bar must repaint.
  connect(bar_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

int LinesApartLabel::textHeight() {
  layOut();
  return qCeil(document_.size().height());
}

void LinesApartLabel::layOut() {
  const QString shown = text();
  const bool newText = shown != laidOutText_;
  if (!newText && font() == laidOutFont_ && width() == laidOutWidth_) return;
  // A change of width alone keeps the document as it is and only wraps it again below.
  if (newText || font() != laidOutFont_) {
    QString lines = shown;
    // CR LF is folded before lone CRs; in the other order each CR LF would become two line breaks.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    document_.setDefaultFont(font());
    document_.setPlainText(lines);
    QTextBlockFormat step;
    // setPlainText resets block formats, so the step is merged over the whole document each time
    // it is rebuilt; at 120 a 12-pixel line takes 14.4 pixels.
    step.setLineHeight(kLineStep, QTextBlockFormat::ProportionalHeight);
    QTextCursor all(&document_);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(step);
  }
  laidOutText_ = shown;
  laidOutFont_ = font();
  laidOutWidth_ = width();
  const QRect area = contentsRect();
  layOutAt(area.width());
  // The text is first laid out at full width to learn whether it overflows; if it does, it is laid
  // out again narrower, and the range uses that possibly taller layout.
  const bool scrolls = document_.size().height() > area.height();
  if (scrolls) {
    // The bar takes its width from the text.
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar_);
    layOutAt(area.width() - barWidth);
    bar_->setGeometry(area.right() + 1 - barWidth, area.top(), barWidth, area.height());
    const int line = QFontMetrics(font()).height() * kLineStep / 100;
    bar_->setSingleStep(line);
    bar_->setPageStep(qMax(line, area.height() - line));
    bar_->setRange(0, qCeil(document_.size().height()) - area.height());
  } else {
    bar_->setRange(0, 0);
  }
  // Another patient's text starts at its top.
  if (newText) bar_->setValue(0);
  bar_->setVisible(scrolls);
}

void LinesApartLabel::layOutAt(int width) { document_.setTextWidth(qMax(1, width)); }

void LinesApartLabel::paintEvent(QPaintEvent*) {
  layOut();
  QPainter painter(this);
  drawFrame(&painter);
  QRect area = contentsRect();
  if (bar_->isVisible()) area.setRight(bar_->x() - 1);
  painter.setClipRect(area);
  painter.translate(area.left(), area.top() - bar_->value());
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
  context.clip = QRectF(0, bar_->value(), area.width(), area.height());
  document_.documentLayout()->draw(&painter, context);
}

void LinesApartLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  layOut();
}

void LinesApartLabel::wheelEvent(QWheelEvent* event) {
  if (!bar_->isVisible()) {
    QLabel::wheelEvent(event);
    return;
  }
  // Three lines a notch, as lists scroll.
  bar_->setValue(bar_->value() - event->angleDelta().y() * 3 * bar_->singleStep() / 120);
  event->accept();
}

}  // namespace wb
