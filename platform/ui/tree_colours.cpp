#include "platform/ui/tree_colours.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPointer>

namespace wb {

namespace {
QPointer<QAbstractItemView> target;

void repaint(QAbstractItemView* view) {
  if (view && view->viewport()) view->viewport()->update();
}
}  // namespace

TreeColourDelegate::TreeColourDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), view_(view) {}

bool TreeColourDelegate::colours(const QModelIndex& index, QColor* text, QColor* background) const {
  if (view_ != target.data()) return false;
  // The current item is the one the tree reports, whatever the selection says.
  const QModelIndex current = view_->currentIndex();
  const bool isCurrent =
      current.isValid() && current.row() == index.row() && current.parent() == index.parent();
  *text = isCurrent ? kCurrentItemText : kOtherItemText;
  *background = isCurrent ? kCurrentItemBackground : kOtherItemBackground;
  return true;
}

void TreeColourDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  QColor text, background;
  if (!colours(index, &text, &background)) return;
  // The style must not add its own highlight on top of these colours.
  option->state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
  option->backgroundBrush = background;
  option->palette.setColor(QPalette::Text, text);
  option->palette.setColor(QPalette::WindowText, text);
  option->palette.setColor(QPalette::HighlightedText, text);
  option->palette.setColor(QPalette::Base, background);
}

void TreeColourDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QColor text, background;
  if (colours(index, &text, &background)) painter->fillRect(option.rect, background);
  QStyledItemDelegate::paint(painter, option, index);
}

void installTreeColours(QAbstractItemView* tree) {
  if (!tree) return;
  if (qobject_cast<TreeColourDelegate*>(tree->itemDelegate())) return;
  tree->setItemDelegate(new TreeColourDelegate(tree));
}

void setCustomDrawTree(QAbstractItemView* tree) {
  QAbstractItemView* old = target.data();
  target = tree;
  repaint(old);
  repaint(tree);
}

QAbstractItemView* customDrawTree() { return target.data(); }

}  // namespace wb
