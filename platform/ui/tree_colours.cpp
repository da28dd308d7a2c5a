#include "platform/ui/tree_colours.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCache>
#include <QFont>
#include <QHashFunctions>
#include <QPixmap>
#include <QStyle>
#include <QPainter>
#include <QPointer>

#include <array>
#include <cmath>

namespace wb {

namespace {
QPointer<QAbstractItemView> target;

// The rows drawn, kept for copying: a few screens of rows of every tree.
constexpr qsizetype kRowCacheBytes = 4 * 1024 * 1024;

// Everything of an item's option that the style draws it by.
struct RowKey {
  QString text;
  QFont font;
  qint64 icon = 0;
  QSize size, decorationSize;
  QRgb text_ = 0, background = 0;
  qint64 state = 0;
  std::array<int, 9> layout{};
  const QStyle* style = nullptr;
  bool operator==(const RowKey& o) const {
    return text == o.text && icon == o.icon && size == o.size &&
           decorationSize == o.decorationSize && text_ == o.text_ && background == o.background &&
           state == o.state && layout == o.layout && style == o.style && font == o.font;
  }
};

size_t qHash(const RowKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.text, k.icon, k.size.width(), k.size.height(), k.text_, k.state,
                    k.font);
}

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
  if (!colours(index, &text, &background)) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const QWidget* widget = item.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // The style lays an item's text out four times for every paint; a list
  // shows the same rows over and over (each refill, each scroll, each choice),
  // so a row is drawn once, onto its own background, and copied after. The
  // background is opaque, so the copy holds the very pixels the style draws
  // here. Where the painter scales (a printout, any screen scale: Qt folds
  // it into the device transform), the row is drawn as it is.
  const auto drawAsItIs = [&] {
    painter->fillRect(item.rect, background);
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
  };
  const QTransform& t = painter->deviceTransform();
  const bool copyable = t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
                        t.dy() == std::floor(t.dy()) &&
                        painter->device()->devicePixelRatio() == 1 && !item.rect.isEmpty();
  if (!copyable) {
    drawAsItIs();
    return;
  }
  const RowKey key{
      item.text,
      item.font,
      item.icon.cacheKey(),
      item.rect.size(),
      item.decorationSize,
      text.rgba(),
      background.rgba(),
      qint64(item.state),
      {int(item.features), int(item.displayAlignment), int(item.decorationAlignment),
       int(item.decorationPosition), int(item.textElideMode), int(item.direction),
       int(item.viewItemPosition), int(item.checkState), int(item.showDecorationSelected)},
      style};
  static QCache<RowKey, QPixmap> rows(kRowCacheBytes);
  QPixmap* row = rows.object(key);
  if (!row) {
    row = new QPixmap(item.rect.size());
    row->fill(background);
    QStyleOptionViewItem at = item;
    at.rect.moveTopLeft(QPoint(0, 0));
    QPainter p(row);
    p.setRenderHints(painter->renderHints());
    p.setFont(painter->font());
    style->drawControl(QStyle::CE_ItemViewItem, &at, &p, widget);
    p.end();
    const qsizetype bytes = qsizetype(row->width()) * row->height() * 4;
    if (!rows.insert(key, row, bytes)) {
      // Larger than the whole cache: drawn as it is.
      drawAsItIs();
      return;
    }
  }
  painter->drawPixmap(item.rect.topLeft(), *row);
}

void installTreeColours(QAbstractItemView* tree) {
  if (!tree) return;
  if (qobject_cast<TreeColourDelegate*>(tree->itemDelegate())) return;
  tree->setItemDelegate(new TreeColourDelegate(tree));
}

void setCustomDrawTree(QAbstractItemView* tree) {
  QAbstractItemView* old = target.data();
  // Still the same tree: its colours follow its current item, whose rows the
  // view repaints itself when it changes. Painted whole again, a list of
  // thousands would be drawn on every choice.
  if (old == tree) return;
  target = tree;
  repaint(old);
  repaint(tree);
}

QAbstractItemView* customDrawTree() { return target.data(); }

}  // namespace wb
