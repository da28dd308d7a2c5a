#include "admin/grid_unit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace wb {

namespace {

// Offers a column's choice list as a combo box; other columns edit as text.
class ChoiceDelegate : public QStyledItemDelegate {
 public:
  explicit ChoiceDelegate(GridUnit* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    const QStringList choices = grid_->columnChoices(index.column());
    if (index.row() == 0 || choices.isEmpty())
      return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    box->addItems(choices);
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      // A stored text outside the choices (a level or a department no longer
      // offered) stays as it is unless another choice is made.
      if (box->currentIndex() >= 0) model->setData(index, box->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  GridUnit* grid_;
};

}  // namespace

GridUnit::GridUnit(QWidget* parent) : QTableWidget(parent) {
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setItemDelegate(new ChoiceDelegate(this));
  verticalHeader()->setDefaultSectionSize(22);
  ResetGridFormatting();
}

void GridUnit::ResetGridFormatting() {
  choices_.clear();
  checkColumns_.clear();
  clear();
  setRowCount(1);
  setColumnCount(1);
}

QTableWidgetItem* GridUnit::cell(int row, int column) {
  if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return nullptr;
  QTableWidgetItem* it = item(row, column);
  if (!it) {
    it = new QTableWidgetItem;
    setItem(row, column, it);
  }
  return it;
}

void GridUnit::SetGridCell(int row, int column, const QString& text) {
  if (QTableWidgetItem* it = cell(row, column)) it->setText(text);
}

QString GridUnit::GetGridCell(int row, int column) const {
  const QTableWidgetItem* it = (row >= 0 && column >= 0) ? item(row, column) : nullptr;
  return it ? it->text() : QString();
}

void GridUnit::SetGridCheck(int row, int column, bool checked) {
  if (QTableWidgetItem* it = cell(row, column)) {
    it->setFlags((it->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
}

bool GridUnit::GetGridCheck(int row, int column) const {
  const QTableWidgetItem* it = (row >= 0 && column >= 0) ? item(row, column) : nullptr;
  return it && it->checkState() == Qt::Checked;
}

int GridUnit::InsertGridRow() {
  const int row = rowCount();
  insertRow(row);
  for (int c = 0; c < columnCount(); ++c) {
    QTableWidgetItem* it = cell(row, c);
    // A new row takes the editors of its columns.
    if (checkColumns_.contains(c)) {
      it->setFlags((it->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
      it->setCheckState(Qt::Unchecked);
    }
  }
  return row;
}

void GridUnit::DeleteGridRow(int row) {
  if (row >= 0 && row < rowCount()) removeRow(row);
}

void GridUnit::SetGridRangeReadOnly(int row1, int column1, int row2, int column2, bool readOnly) {
  for (int r = row1; r <= row2; ++r)
    for (int c = column1; c <= column2; ++c)
      if (QTableWidgetItem* it = cell(r, c))
        it->setFlags(readOnly ? it->flags() & ~Qt::ItemIsEditable
                              : it->flags() | Qt::ItemIsEditable);
}

void GridUnit::SetGridRangeAlignment(int row1, int column1, int row2, int column2,
                                     Qt::Alignment alignment) {
  for (int r = row1; r <= row2; ++r)
    for (int c = column1; c <= column2; ++c)
      if (QTableWidgetItem* it = cell(r, c)) it->setTextAlignment(alignment | Qt::AlignVCenter);
}

void GridUnit::SetGridRangeTextColor(int row1, int column1, int row2, int column2,
                                     const QColor& colour) {
  for (int r = row1; r <= row2; ++r)
    for (int c = column1; c <= column2; ++c)
      if (QTableWidgetItem* it = cell(r, c)) it->setForeground(colour);
}

void GridUnit::SetGridRangeFont(int row1, int column1, int row2, int column2, bool bold,
                                int pixelSize) {
  for (int r = row1; r <= row2; ++r)
    for (int c = column1; c <= column2; ++c)
      if (QTableWidgetItem* it = cell(r, c)) {
        QFont f = font();
        f.setBold(bold);
        f.setPixelSize(pixelSize);
        it->setFont(f);
      }
}

void GridUnit::SetGridRangeWordWrap(int, int, int, int) { setWordWrap(true); }

void GridUnit::SetGridColumnChoices(int column, const QStringList& choices) {
  choices_.insert(column, choices);
}

void GridUnit::SetGridColumnCheckBoxes(int column) { checkColumns_.insert(column); }

void GridUnit::FormatHeaderRow(int height, const QColor& colour, bool wordWrap) {
  const int last = columnCount() - 1;
  setRowHeight(0, height);
  SetGridRangeFont(0, 0, 0, last, true, 14);
  SetGridRangeAlignment(0, 0, 0, last, Qt::AlignHCenter);
  if (wordWrap) SetGridRangeWordWrap(0, 0, 0, last);
  // The header row is the grid's own caption, never edited.
  SetGridRangeReadOnly(0, 0, 0, last);
  SetGridRangeTextColor(0, 0, 0, last, colour);
}

void GridUnit::CommitOpenEditor() {
  if (state() != QAbstractItemView::EditingState) return;
  const QModelIndex index = currentIndex();
  for (QWidget* editor :
       viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!editor->isVisible()) continue;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  setCurrentIndex(index);
}

bool GridUnit::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
    lastPress_ = QPoint(p.x() + horizontalScrollBar()->value(), p.y());
  }
  return QTableWidget::viewportEvent(event);
}

}  // namespace wb
