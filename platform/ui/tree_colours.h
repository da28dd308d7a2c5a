#pragma once
// The program colours the items of one tree at a time: the tree's current
// item white on blue, every other item navy on white. Trees that may become
// that tree get the colouring delegate once; setCustomDrawTree chooses which
// one is coloured. The others draw as usual.

#include <QColor>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace wb {

inline const QColor kCurrentItemText(255, 255, 255);
inline const QColor kCurrentItemBackground(16, 117, 182);
inline const QColor kOtherItemText(0, 0, 128);
inline const QColor kOtherItemBackground(255, 255, 255);

class TreeColourDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TreeColourDelegate(QAbstractItemView* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  bool colours(const QModelIndex& index, QColor* text, QColor* background) const;
  QAbstractItemView* view_;
};

// Gives `tree` the colouring delegate (it colours only while `tree` is the target).
void installTreeColours(QAbstractItemView* tree);

// The tree whose items are coloured; nullptr for none. When it changes, both
// the old and the new target repaint at once.
void setCustomDrawTree(QAbstractItemView* tree);
QAbstractItemView* customDrawTree();

}  // namespace wb
