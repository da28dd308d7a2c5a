/*
 * Presents a table as a grid whose row 0 is the horizontal header and whose rows from 1 are the
 * table's rows shifted by one, so each grid call maps a row to row − 1. Cells are made on demand
 * by itemAt, which gives the fixed columns the button background. The grid's own changes run with
 * programmatic_ raised, so cellEdited reports only a user's edit. The delegate picks a date editor
 * or an editable list for each column from the kinds recorded by SetGridColumnInputKind.
 */
#include "chart/chart_grid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include "platform/text/text.h"

namespace chart {

namespace {

// Per-column editors: a date editor that writes 2013-05-06, or an editable
// drop-down list (a text outside the list may still be typed).
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(ChartGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    // Any kind other than a date or a list gets the default text editor.
    switch (grid_->columnInputKind(index.column())) {
      case ChartGrid::DateInput: {
        auto* e = new QDateEdit(parent);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        return e;
      }
      case ChartGrid::ListInput: {
        auto* e = new QComboBox(parent);
        e->setEditable(true);
        e->addItems(grid_->columnChoices(index.column()));
        return e;
      }
      default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* e = qobject_cast<QDateEdit*>(editor)) {
      const QDateTime d = wb::ToDateTime(text);
      // A cell whose text reads as an empty date opens on today's date.
      e->setDate(wb::isEmptyDate(d) ? QDate::currentDate() : d.date());
    } else if (auto* e = qobject_cast<QComboBox*>(editor)) {
      // The cell's own choice is the list's current item, so that the arrow
      // keys and the opened list start from it.
      const int i = e->findText(text, Qt::MatchExactly);
      // A text that is not in the list is shown as typed, without being added to the list.
      if (i >= 0) e->setCurrentIndex(i);
      else e->setCurrentText(text);
    } else {
      QStyledItemDelegate::setEditorData(editor, index);
    }
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // Dates go back in the yyyy-MM-dd form the editor shows; for a list the current text is
    // stored, also when it was typed outside the list.
    if (auto* e = qobject_cast<QDateEdit*>(editor))
      model->setData(index, e->date().toString(QStringLiteral("yyyy-MM-dd")));
    else if (auto* e = qobject_cast<QComboBox*>(editor)) model->setData(index, e->currentText());
    else QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  ChartGrid* grid_;
};

}  // namespace

ChartGrid::ChartGrid(QWidget* parent) : QTableWidget(parent) {
  verticalHeader()->hide();
  horizontalHeader()->setHighlightSections(false);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new GridDelegate(this));
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    // The table's row is reported as its grid row (the header being 0); a current cell cleared to
    // −1 is not reported.
    if (row >= 0 && column >= 0) Q_EMIT gridCurrentCellChanged(row + 1, column);
  });
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // itemChanged also fires for the grid's own setText, setFlags and setBackground; those run
    // with programmatic_ above 0, so only a user's edit is passed on.
    if (programmatic_ == 0) Q_EMIT cellEdited(item->row() + 1, item->column(), item->text());
  });
}

void ChartGrid::setGridRowCount(int rows) {
  ++programmatic_;
  // One grid row is the header, so the table holds rows − 1; a count of 0 or 1 leaves it with no
  // rows.
  setRowCount(qMax(0, rows - 1));
  --programmatic_;
  // Read-only marks of dropped rows go with them.
  for (auto it = readOnly_.begin(); it != readOnly_.end();) {
    // With rows = 5 the marks of grid rows 0–4 stay; marks on the header row 0 are never dropped
    // here.
    if (it->first >= qMax(1, rows)) it = readOnly_.erase(it);
    else ++it;
  }
}

void ChartGrid::setGridColumnCount(int columns) {
  ++programmatic_;
  setColumnCount(columns);
  for (int c = 0; c < columns; ++c)
    if (!horizontalHeaderItem(c)) setHorizontalHeaderItem(c, new QTableWidgetItem());
  --programmatic_;
}

void ChartGrid::setFixedColumnCount(int columns) {
  // Only the cells that exist now are recoloured; a cell made later takes its background in
  // itemAt.
  fixedColumns_ = columns;
  ++programmatic_;
  for (int r = 0; r < rowCount(); ++r)
    for (int c = 0; c < columnCount(); ++c)
      if (QTableWidgetItem* i = item(r, c))
        i->setBackground(c < columns ? palette().button() : palette().base());
  --programmatic_;
}

void ChartGrid::InsertGridRow() {
  ++programmatic_;
  const int r = rowCount();
  insertRow(r);
  // Grid row r + 1 is the new table row r; each column gets an item so that it can take text and
  // the fixed background.
  for (int c = 0; c < columnCount(); ++c) itemAt(r + 1, c);
  --programmatic_;
}

QTableWidgetItem* ChartGrid::itemAt(int row, int column) {
  // Row 0 is the header: its item is made if the column has none yet.
  if (row == 0) {
    QTableWidgetItem* h = horizontalHeaderItem(column);
    if (!h) {
      h = new QTableWidgetItem();
      setHorizontalHeaderItem(column, h);
    }
    return h;
  }
  QTableWidgetItem* i = item(row - 1, column);
  if (!i) {
    i = new QTableWidgetItem();
    if (column < fixedColumns_) i->setBackground(palette().button());
    setItem(row - 1, column, i);
  }
  return i;
}

void ChartGrid::SetGridCell(int row, int column, const QString& text) {
  // A cell outside the grid is ignored rather than made.
  if (row < 0 || row >= gridRowCount() || column < 0 || column >= columnCount()) return;
  ++programmatic_;
  itemAt(row, column)->setText(text);
  --programmatic_;
}

QString ChartGrid::GetGridCell(int row, int column) const {
  // An empty cell is an empty text (stored as such), never a missing value.
  if (row < 0 || row >= gridRowCount() || column < 0 || column >= columnCount())
    return QStringLiteral("");
  const QTableWidgetItem* i = row == 0 ? horizontalHeaderItem(column) : item(row - 1, column);
  const QString text = i ? i->text() : QString();
  return text.isNull() ? QStringLiteral("") : text;
}

// 0 when no row is current, since the header row 0 is never a current row.
int ChartGrid::GetGridCurrentRow() const { return currentRow() >= 0 ? currentRow() + 1 : 0; }

void ChartGrid::SetGridColumnWidth(int column, int width) { setColumnWidth(column, width); }

void ChartGrid::SetGridColumnInputKind(int column, int kind) {
  kinds_.insert(column, static_cast<InputKind>(kind));
  // The column takes choices_ as it is at this call; a later change to choices_ leaves this
  // column's list as it was.
  if (kind == ListInput) columnChoices_.insert(column, choices_);
}

void ChartGrid::applyReadOnly(int row, int column) {
  if (row <= 0) return;  // the header row is never edited here
  QTableWidgetItem* i = itemAt(row, column);
  ++programmatic_;
  // Clearing the editable flag fires itemChanged, hence the raised programmatic_.
  i->setFlags(i->flags() & ~Qt::ItemIsEditable);
  --programmatic_;
}

void ChartGrid::SetGridRangeReadOnly(int row1, int column1, int row2, int column2) {
  for (int r = row1; r <= row2; ++r)
    for (int c = column1; c <= column2; ++c) {
      // The mark is kept even for a cell beyond the grid, but it is applied only to cells within
      // the present bounds.
      readOnly_.insert({r, c});
      if (r < gridRowCount() && c < columnCount()) applyReadOnly(r, c);
    }
}

bool ChartGrid::isCellReadOnly(int row, int column) const {
  // The header is always read-only; a cell with no item counts as editable.
  if (row == 0) return true;
  const QTableWidgetItem* i = item(row - 1, column);
  return i && !(i->flags() & Qt::ItemIsEditable);
}

void ChartGrid::SetGridRangeAlignment(int row1, int column1, int row2, int column2, int alignment) {
  // 2 centres the text; any other value aligns it left, always centred vertically.
  const Qt::Alignment a = (alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
  ++programmatic_;
  for (int r = row1; r <= row2 && r < gridRowCount(); ++r)
    for (int c = column1; c <= column2 && c < columnCount(); ++c) itemAt(r, c)->setTextAlignment(a);
  --programmatic_;
}

}  // namespace chart
