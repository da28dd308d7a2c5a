/*
 * Provides GridUnit, a table widget whose cells GridModel holds and GridView shows, with
 * GridDelegate choosing a date edit, a combo box or the default editor from each column's input
 * kind. Grid row 0 is the header; when it is the caption it is drawn in the horizontal header, so
 * each grid row becomes a view row by subtracting the model's offset. Rows may instead come from a
 * GridRowSource, read in blocks of 256 and kept up to 32 blocks; changing the row count or
 * appending rows drops the source first. GridUnit's methods forward to the model or the view, and
 * the model emits cellEdited through the unit when the user changes a cell.
 */
#include "platform/ui/grid_unit.h"

#include <QHash>

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <vector>

#include "platform/text/text.h"
#include "platform/ui/dialogs.h"

namespace wb {

namespace {

// The look a cell may carry beyond its text. Cells share looks by index, so
// a formatted cell costs two bytes, not a copy of its font and colour.
struct CellLook {
  Qt::Alignment alignment;  // 0: the default
  QColor colour;            // invalid: the default
  int pixelSize = 0;        // 0: the view's font
  bool bold = false;
  // Used by lookIndex to find an existing look that a cell can share.
  bool operator==(const CellLook& o) const {
    return alignment == o.alignment && colour == o.colour && pixelSize == o.pixelSize &&
           bold == o.bold;
  }
};

// One held cell; rows read from a source are never stored as cells.
struct Cell {
  QString text;
  quint16 look = 0;  // index into the model's looks; 0 is the plain look
  bool checked = false;
  bool readOnly = false;
};

// How a column's data rows are edited and aligned; the header row does not use this alignment (see
// cellData).
struct ColumnSetup {
  GridUnit::InputKind kind = GridUnit::TextInput;
  QStringList choices;
  Qt::Alignment alignment;  // of the data rows; 0: the default
};

// Rows read from a source are kept in blocks of this many, up to kKeptBlocks
// blocks: a few screens' worth, whatever the length of the list.
constexpr int kBlockRows = 256;
constexpr int kKeptBlocks = 32;

}  // namespace

// The cells of a grid, in grid rows. With the header row as the view's
// caption, view row v shows grid row v + 1 and the caption shows row 0.
// Rows are stored here, or (rows 1 onwards) read from a row source when shown.
class GridModel : public QAbstractTableModel {
 public:
  // Starts with one grid row and one column: looks_[0] is the plain look that every new Cell
  // refers to, and the header row gets its empty cell and null row data.
  GridModel(GridUnit* unit, bool headerAsCaption)
      : QAbstractTableModel(unit), unit_(unit), offset_(headerAsCaption ? 1 : 0) {
    looks_.push_back(CellLook{});
    cells_.resize(1);
    rowData_.resize(1);
  }

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool contains(int row, int column) const {
    return row >= 0 && column >= 0 && row < rows_ && column < columns_;
  }
  // Row 0, the header, is held even while a source supplies the rest.
  bool fromSource(int row) const { return source_ && row >= 1; }
  // Whether the cell is one that this model holds (not read from a source).
  bool holds(int row, int column) const { return contains(row, column) && !fromSource(row); }
  // With a source only the header row is in cells_, so cell() must not be used past it.
  int heldRows() const { return source_ ? 1 : rows_; }
  // Row-major with no bounds check: with 4 columns cell (2, 1) is at 2 * 4 + 1 = 9, so callers
  // check holds or contains first.
  Cell& cell(int row, int column) { return cells_[static_cast<size_t>(row) * columns_ + column]; }
  const Cell& cell(int row, int column) const {
    return cells_[static_cast<size_t>(row) * columns_ + column];
  }
  // With the header as caption offset_ is 1: grid row 3 is view row 2, and grid row 0 becomes -1,
  // which indexOf turns into an invalid index.
  int viewRow(int row) const { return row - offset_; }
  int gridRow(int viewRow) const { return viewRow + offset_; }
  QModelIndex indexOf(int row, int column) const {
    return row >= offset_ ? index(viewRow(row), column) : QModelIndex();
  }

  // Never returns a null QString: out-of-range cells and unset texts both give an empty string.
  QString text(int row, int column) const {
    if (!contains(row, column)) return QStringLiteral("");
    const QString& t = fromSource(row) ? sourceRow(row).at(column) : cell(row, column).text;
    return t.isNull() ? QStringLiteral("") : t;
  }

  // A count below 1 becomes 1, so the header row always exists; new rows get empty cells and null
  // row data.
  void setRowCount(int rows) {
    dropSource();
    rows = qMax(1, rows);
    if (rows > rows_) {
      // The begin/end pair brackets the resize so attached views learn of the change in view row
      // numbers.
      beginInsertRows({}, viewRow(rows_), viewRow(rows - 1));
      cells_.resize(static_cast<size_t>(rows) * columns_);
      rowData_.resize(rows);
      rows_ = rows;
      endInsertRows();
    } else if (rows < rows_) {
      beginRemoveRows({}, viewRow(rows), viewRow(rows_ - 1));
      cells_.resize(static_cast<size_t>(rows) * columns_);
      rowData_.resize(rows);
      rows_ = rows;
      endRemoveRows();
    }
  }

  // Returns the grid row of the first new row (the old row count), even when nothing is appended;
  // texts past the column count are dropped and missing ones stay empty.
  int appendRows(const QList<QStringList>& texts) {
    dropSource();
    const int first = rows_;
    if (texts.isEmpty()) return first;
    const int rows = rows_ + static_cast<int>(texts.size());
    beginInsertRows({}, viewRow(first), viewRow(rows - 1));
    cells_.resize(static_cast<size_t>(rows) * columns_);
    rowData_.resize(rows);
    for (int r = first; r < rows; ++r) {
      const QStringList& row = texts.at(r - first);
      for (int c = 0; c < columns_ && c < row.size(); ++c) cell(r, c).text = row.at(c);
    }
    rows_ = rows;
    endInsertRows();
    return first;
  }

  // Clears every held data row first; a null source, or one that reports zero or fewer rows,
  // leaves only the header and is destroyed on return.
  void setSource(std::unique_ptr<GridRowSource> source) {
    setRowCount(1);
    const int count = source ? qMax(0, source->rowCount()) : 0;
    if (count == 0) return;
    beginInsertRows({}, viewRow(1), viewRow(count));
    // rows_ changes only after beginInsertRows, since views must see the old count until then.
    source_ = std::move(source);
    rows_ = 1 + count;
    endInsertRows();
  }

  // The header row and rows from a source cannot be removed; out-of-range rows are ignored.
  void removeRow(int row) {
    if (source_ || row < 1 || row >= rows_) return;
    beginRemoveRows({}, viewRow(row), viewRow(row));
    const auto first = cells_.begin() + static_cast<ptrdiff_t>(row) * columns_;
    cells_.erase(first, first + columns_);
    rowData_.erase(rowData_.begin() + row);
    --rows_;
    endRemoveRows();
  }

  // Negative counts become 0.
  void setColumnCount(int columns) {
    columns = qMax(0, columns);
    if (columns == columns_) return;
    // Cells move to their new places row by row.
    auto relayout = [&] {
      // Only held rows are moved; source rows are padded to the new count when read again, which
      // is why the kept blocks are dropped.
      const int held = heldRows();
      std::vector<Cell> moved(static_cast<size_t>(held) * columns);
      const int kept = qMin(columns, columns_);
      for (int r = 0; r < held; ++r)
        for (int c = 0; c < kept; ++c)
          moved[static_cast<size_t>(r) * columns + c] = std::move(cell(r, c));
      cells_.swap(moved);
      columns_ = columns;
      blocks_.clear();
    };
    if (columns > columns_) {
      beginInsertColumns({}, columns_, columns - 1);
      relayout();
      endInsertColumns();
    } else {
      beginRemoveColumns({}, columns, columns_ - 1);
      relayout();
      // Setups of removed columns are dropped; on growth setups_ stays short and setup() gives
      // defaults for the new columns.
      setups_.resize(qMin<qsizetype>(setups_.size(), columns));
      endRemoveColumns();
    }
  }

  // Back to one empty header cell, no looks, no editors, no marks.
  void reset() {
    beginResetModel();
    source_.reset();
    blocks_.clear();
    rows_ = 1;
    columns_ = 1;
    cells_.assign(1, Cell{});
    rowData_.assign(1, QVariant());
    // The plain look stays at index 0, so the fresh cell's look 0 remains valid.
    looks_.resize(1);
    setups_.clear();
    fixedColumns_ = 0;
    endResetModel();
  }

  // Only held cells change; this emits dataChanged but not cellEdited, which setData alone sends.
  void setText(int row, int column, const QString& text) {
    if (!holds(row, column)) return;
    cell(row, column).text = text;
    changed(row, column, row, column);
  }

  void setChecked(int row, int column, bool checked) {
    if (!holds(row, column)) return;
    cell(row, column).checked = checked;
    changed(row, column, row, column);
  }

  // Data attached to a held row; rows from a source carry none.
  QVariant rowData(int row) const { return holds(row, 0) ? rowData_[row] : QVariant(); }
  void setRowData(int row, const QVariant& value) {
    if (holds(row, 0)) rowData_[row] = value;
  }

  // Applies `change` to the look of every held cell of the range.
  template <typename Change>
  void changeLooks(int row1, int column1, int row2, int column2, Change change) {
    const int r1 = qMax(0, row1), c1 = qMax(0, column1);
    const int r2 = qMin(heldRows() - 1, row2), c2 = qMin(columns_ - 1, column2);
    if (r1 > r2 || c1 > c2) return;
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) {
        Cell& it = cell(r, c);
        CellLook look = looks_[it.look];
        change(look);
        it.look = lookIndex(look);
      }
    changed(r1, c1, r2, c2);
  }

  // Clipped like changeLooks; a range with no held cell changes and signals nothing.
  void setReadOnly(int row1, int column1, int row2, int column2, bool readOnly) {
    const int r1 = qMax(0, row1), c1 = qMax(0, column1);
    const int r2 = qMin(heldRows() - 1, row2), c2 = qMin(columns_ - 1, column2);
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) cell(r, c).readOnly = readOnly;
    if (r1 <= r2 && c1 <= c2) changed(r1, c1, r2, c2);
  }

  // Columns with no stored setup read as a text input with the default alignment.
  ColumnSetup setup(int column) const {
    return column >= 0 && column < setups_.size() ? setups_[column] : ColumnSetup{};
  }
  // Grows setups_ to reach `column`, even past the column count, so a setup can be made before its
  // column exists; only data rows are repainted.
  template <typename Change>
  void changeSetup(int column, Change change) {
    if (column < 0) return;
    if (setups_.size() <= column) setups_.resize(column + 1);
    change(setups_[column]);
    if (rows_ > 1 && column < columns_) changed(1, column, rows_ - 1, column);
  }

  void setEditable(bool editable) { editable_ = editable; }
  int fixedColumns() const { return fixedColumns_; }
  // The leading `columns` data columns are painted with `shade` as their background.
  void setFixedColumns(int columns, const QBrush& shade) {
    fixedColumns_ = qMax(0, columns);
    shade_ = shade;
    if (rows_ > 1 && columns_ > 0) changed(1, 0, rows_ - 1, columns_ - 1);
  }

  // Nothing in the header, in source rows or in read-only cells changes through the view, nor does
  // any cell while the grid is not editable.
  bool mayChange(int row, int column) const {
    return editable_ && row >= 1 && holds(row, column) && !cell(row, column).readOnly;
  }
  // The header and source rows count as read-only whatever their flag; editable_ is not
  // considered.
  bool readOnly(int row, int column) const {
    return row == 0 || fromSource(row) || (holds(row, column) && cell(row, column).readOnly);
  }
  bool checked(int row, int column) const {
    return holds(row, column) && cell(row, column).checked;
  }

  // ---- QAbstractTableModel ----
  int rowCount(const QModelIndex& parent = {}) const override {
    // The header row is not a view row when it is the caption.
    return parent.isValid() ? 0 : rows_ - offset_;
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : columns_;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const int row = gridRow(index.row()), column = index.column();
    if (!index.isValid() || !contains(row, column)) return {};
    // Data columns before fixedColumns_ get the shade; the header keeps the view's colour.
    if (role == Qt::BackgroundRole)
      return row >= 1 && column < fixedColumns_ ? QVariant(shade_) : QVariant();
    // A check box is offered only in the data rows of CheckInput columns.
    if (role == Qt::CheckStateRole)
      return row >= 1 && setup(column).kind == GridUnit::CheckInput
                 ? QVariant(checked(row, column) ? Qt::Checked : Qt::Unchecked)
                 : QVariant();
    return cellData(row, column, role);
  }

  // Only when the header is the caption does grid row 0 supply the column titles, with its own
  // look; otherwise the default header data is returned.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (offset_ == 0 || orientation != Qt::Horizontal || !contains(0, section))
      return QAbstractTableModel::headerData(section, orientation, role);
    return cellData(0, section, role);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    const int row = gridRow(index.row()), column = index.column();
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!index.isValid() || !mayChange(row, column)) return f;
    // Check columns are toggled through the check state, not an editor.
    return f | (setup(column).kind == GridUnit::CheckInput ? Qt::ItemIsUserCheckable
                                                           : Qt::ItemIsEditable);
  }

  // What the user changed through the view.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    // An unchanged value returns true without a repaint or a cellEdited signal.
    const int row = gridRow(index.row()), column = index.column();
    if (!index.isValid() || !mayChange(row, column)) return false;
    Cell& it = cell(row, column);
    if (role == Qt::CheckStateRole) {
      const bool checked = value.toInt() == Qt::Checked;
      if (checked == it.checked) return true;
      it.checked = checked;
    } else if (role == Qt::EditRole) {
      const QString text = value.toString();
      if (text == it.text) return true;
      it.text = text;
    } else {
      return false;
    }
    changed(row, column, row, column);
    // cellEdited carries the grid row, not the view row, and an empty string for a null text.
    Q_EMIT unit_->cellEdited(row, column, it.text.isNull() ? QStringLiteral("") : it.text);
    return true;
  }

 private:
  // Source rows have only text and their column's alignment; held cells add their look, and only
  // data rows fall back to the column alignment.
  QVariant cellData(int row, int column, int role) const {
    if (fromSource(row)) {
      if (role == Qt::DisplayRole || role == Qt::EditRole) return sourceRow(row).at(column);
      if (role == Qt::TextAlignmentRole) return alignment(setup(column).alignment);
      return {};
    }
    const Cell& it = cell(row, column);
    const CellLook& look = looks_[it.look];
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return it.text;
      case Qt::TextAlignmentRole:
        return alignment(look.alignment ? look.alignment
                         : row >= 1     ? setup(column).alignment
                                        : Qt::Alignment());
      case Qt::ForegroundRole:
        return look.colour.isValid() ? QVariant(look.colour) : QVariant();
      case Qt::FontRole: {
        // A look with no pixel size keeps the view's font, so bold without a size has no effect.
        if (look.pixelSize <= 0) return {};
        QFont f = unit_->font();
        f.setBold(look.bold);
        f.setPixelSize(look.pixelSize);
        return f;
      }
      default:
        return {};
    }
  }

  // No alignment gives an empty QVariant, so the view applies its own default.
  static QVariant alignment(Qt::Alignment a) {
    return a ? QVariant(static_cast<int>(a)) : QVariant();
  }

  // The texts of a source row, padded to the grid's columns; read with its
  // block when not kept.
  const QStringList& sourceRow(int row) const {
    // Row 1 is index 0; grid row 300 is index 299, in block 1 at position 43.
    const int index = row - 1, block = index / kBlockRows;
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
      // At 32 kept blocks the least recently read one is let go before a new one is read.
      if (blocks_.size() >= kKeptBlocks) blocks_.erase(blocks_.find(recent_.takeFirst()));
      const int first = block * kBlockRows;
      // The last block may be short: with 600 source rows block 2 starts at 512 and holds 88.
      const int count = qMin(kBlockRows, rows_ - 1 - first);
      // A block that could not be read shows empty, and is asked for again
      // only once it has been let go: a paint does not retry it cell by cell.
      QList<QStringList> read = source_->readRows(first, count);
      // Padding a short or failed read to the expected rows and columns keeps at(column) in range.
      read.resize(count);
      for (QStringList& cells : read) cells.resize(columns_);
      it = blocks_.insert(block, read);
    } else {
      // Moving the block to the end of recent_ makes it the last to be let go.
      recent_.removeOne(block);
    }
    recent_.append(block);
    return it->at(index - block * kBlockRows);
  }

  // Takes the grid back to the header row alone, since with a source no data row is held.
  void dropSource() {
    if (!source_) return;
    beginRemoveRows({}, viewRow(1), viewRow(rows_ - 1));
    source_.reset();
    blocks_.clear();
    recent_.clear();
    rows_ = 1;
    endRemoveRows();
  }

  // Linear search for an equal look, so each distinct look is stored once.
  quint16 lookIndex(const CellLook& look) {
    for (size_t i = 0; i < looks_.size(); ++i)
      if (looks_[i] == look) return static_cast<quint16>(i);
    if (looks_.size() >= 0xFFFF) return 0;  // more looks than any grid uses: plain
    looks_.push_back(look);
    return static_cast<quint16>(looks_.size() - 1);
  }

  // Turns a grid range into view signals: a range starting at row 0 with the header as caption
  // also signals headerDataChanged, and any remaining rows signal dataChanged; rows 0 to 0 with
  // offset 1 signal only the header.
  void changed(int row1, int column1, int row2, int column2) {
    if (row1 < offset_) {
      Q_EMIT headerDataChanged(Qt::Horizontal, column1, column2);
      row1 = offset_;
    }
    if (row1 <= row2) Q_EMIT dataChanged(indexOf(row1, column1), indexOf(row2, column2));
  }

  GridUnit* unit_;
  // 1 when the header row is the caption, else 0.
  const int offset_;
  int rows_ = 1, columns_ = 1;
  std::vector<Cell> cells_;  // the held rows, row by row
  std::vector<QVariant> rowData_;
  std::vector<CellLook> looks_;
  QList<ColumnSetup> setups_;
  bool editable_ = true;
  int fixedColumns_ = 0;
  QBrush shade_;
  std::unique_ptr<GridRowSource> source_;
  // Mutable because sourceRow, called from const data(), fills this cache.
  mutable QHash<int, QList<QStringList>> blocks_;
  mutable QList<int> recent_;  // kept blocks, the least recently read first
};

// The view, with the two things QTableView keeps to itself: where a press
// landed, and closing an open editor from outside.
class GridView : public QTableView {
 public:
  explicit GridView(QWidget* parent) : QTableView(parent) {}

  // In viewport coordinates, shifted by the horizontal scroll offset.
  QPoint lastPress;

  // Does nothing unless the view is editing; commits and closes each visible editor in the
  // viewport, then sets back the current index it had before.
  void commitOpenEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    const QModelIndex index = currentIndex();
    for (QWidget* editor :
         viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // Editors already closed are hidden, waiting to be deleted.
      if (editor->isHidden()) continue;
      commitData(editor);
      closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    setCurrentIndex(index);
  }

 protected:
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
      // The scroll bar counts whole columns; the offset is in pixels.
      lastPress = QPoint(p.x() + horizontalOffset(), p.y());
    }
    return QTableView::viewportEvent(event);
  }
};

// The editor of each column's input kind.
class GridDelegate : public QStyledItemDelegate {
 public:
  GridDelegate(QObject* parent, GridModel* model) : QStyledItemDelegate(parent), model_(model) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    // The editor follows the column's setup; text and check columns use the default editor.
    const ColumnSetup setup = model_->setup(index.column());
    switch (setup.kind) {
      case GridUnit::DateInput: {
        auto* e = new QDateEdit(parent);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        return e;
      }
      case GridUnit::ListInput:
      case GridUnit::ChoiceInput: {
        auto* e = new QComboBox(parent);
        // ListInput also accepts typed text; ChoiceInput offers only its choices.
        e->setEditable(setup.kind == GridUnit::ListInput);
        e->addItems(setup.choices);
        return e;
      }
      default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* e = qobject_cast<QDateEdit*>(editor)) {
      const QDateTime d = ToDateTime(text);
      // A cell whose text ToDateTime turns into an empty date opens at today's date.
      e->setDate(isEmptyDate(d) ? clock::now().date() : d.date());
    } else if (auto* e = qobject_cast<QComboBox*>(editor)) {
      // The cell's own choice is the list's current item, so that the arrow
      // keys and the opened list start from it; a fixed list shows no choice
      // for a text it does not offer.
      const int i = e->findText(text, Qt::MatchExactly);
      if (i >= 0 || !e->isEditable()) e->setCurrentIndex(i);
      else e->setCurrentText(text);
    } else {
      QStyledItemDelegate::setEditorData(editor, index);
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    if (auto* e = qobject_cast<QDateEdit*>(editor)) {
      // Dates are stored as text in the same yyyy-MM-dd form the editor shows.
      model->setData(index, e->date().toString(QStringLiteral("yyyy-MM-dd")), Qt::EditRole);
    } else if (auto* e = qobject_cast<QComboBox*>(editor)) {
      // A stored text outside a fixed list (a level or a department no longer
      // offered) stays as it is unless another choice is made.
      if (e->isEditable()) model->setData(index, e->currentText(), Qt::EditRole);
      else if (e->currentIndex() >= 0) model->setData(index, e->currentText(), Qt::EditRole);
    } else {
      QStyledItemDelegate::setModelData(editor, model, index);
    }
  }

 private:
  GridModel* model_;
};

// The view has no row header, 22-pixel default rows and single-cell selection; without the caption
// style the horizontal header is hidden and row 0 is an ordinary view row.
GridUnit::GridUnit(QWidget* parent, HeaderStyle style)
    : QWidget(parent),
      model_(new GridModel(this, style == HeaderAsCaption)),
      view_(new GridView(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  setFocusProxy(view_);
  view_->setModel(model_);
  view_->setItemDelegate(new GridDelegate(this, model_));
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setDefaultSectionSize(22);
  if (style == HeaderAsCaption) view_->horizontalHeader()->setHighlightSections(false);
  else view_->horizontalHeader()->hide();
  view_->setSelectionBehavior(QAbstractItemView::SelectItems);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  setGridEditable(true);
  // The unit's signals report grid rows, so callers never deal with the offset.
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now) {
            if (now.isValid()) Q_EMIT currentCellChanged(model_->gridRow(now.row()), now.column());
          });
  connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& at) {
    if (at.isValid()) Q_EMIT cellClicked(model_->gridRow(at.row()), at.column());
  });
}

GridUnit::~GridUnit() = default;

int GridUnit::rowCount() const { return model_->rows(); }
void GridUnit::setRowCount(int rows) { model_->setRowCount(rows); }
int GridUnit::columnCount() const { return model_->columns(); }
void GridUnit::setColumnCount(int columns) { model_->setColumnCount(columns); }

// Appends one empty row, dropping any row source, and returns its grid row.
int GridUnit::InsertGridRow() {
  model_->setRowCount(model_->rows() + 1);
  return model_->rows() - 1;
}

int GridUnit::AppendGridRows(const QList<QStringList>& rows) { return model_->appendRows(rows); }

void GridUnit::DeleteGridRow(int row) { model_->removeRow(row); }

void GridUnit::setRowSource(std::unique_ptr<GridRowSource> source) {
  model_->setSource(std::move(source));
}

void GridUnit::ResetGridFormatting() { model_->reset(); }

QString GridUnit::GetGridCell(int row, int column) const { return model_->text(row, column); }

void GridUnit::SetGridCell(int row, int column, const QString& text) {
  model_->setText(row, column, text);
}

bool GridUnit::GetGridCheck(int row, int column) const { return model_->checked(row, column); }

void GridUnit::SetGridCheck(int row, int column, bool checked) {
  model_->setChecked(row, column, checked);
}

QVariant GridUnit::rowData(int row) const { return model_->rowData(row); }
void GridUnit::setRowData(int row, const QVariant& value) { model_->setRowData(row, value); }

void GridUnit::SetGridColumnInputKind(int column, InputKind kind, const QStringList& choices) {
  model_->changeSetup(column, [&](ColumnSetup& setup) {
    setup.kind = kind;
    setup.choices = choices;
  });
}

GridUnit::InputKind GridUnit::columnInputKind(int column) const {
  return model_->setup(column).kind;
}

QStringList GridUnit::columnChoices(int column) const { return model_->setup(column).choices; }

void GridUnit::SetGridRangeReadOnly(int row1, int column1, int row2, int column2, bool readOnly) {
  model_->setReadOnly(row1, column1, row2, column2, readOnly);
}

bool GridUnit::isCellReadOnly(int row, int column) const { return model_->readOnly(row, column); }

void GridUnit::setGridEditable(bool editable) {
  model_->setEditable(editable);
  view_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked |
                                        QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed
                                  : QAbstractItemView::NoEditTriggers);
}

void GridUnit::EditGridCell(int row, int column) {
  const QModelIndex at = model_->indexOf(row, column);
  // flags refuses the header, source rows, read-only and check cells, and any cell of a grid that
  // is not editable, so only cells the user could edit are opened.
  if (!(model_->flags(at) & Qt::ItemIsEditable)) return;
  view_->setCurrentIndex(at);
  view_->edit(at);
}

void GridUnit::CommitOpenEditor() { view_->commitOpenEditor(); }

void GridUnit::SetGridRangeAlignment(int row1, int column1, int row2, int column2,
                                     Qt::Alignment alignment) {
  // A range alignment without a vertical part is centred vertically: AlignHCenter becomes
  // AlignHCenter | AlignVCenter.
  const Qt::Alignment a =
      (alignment & Qt::AlignVertical_Mask) ? alignment : (alignment | Qt::AlignVCenter);
  model_->changeLooks(row1, column1, row2, column2, [a](CellLook& look) { look.alignment = a; });
}

void GridUnit::SetGridColumnAlignment(int column, Qt::Alignment alignment) {
  // As for ranges, except that no alignment stays none, so the column falls back to the view's
  // default.
  const Qt::Alignment a = !alignment || (alignment & Qt::AlignVertical_Mask)
                              ? alignment
                              : (alignment | Qt::AlignVCenter);
  model_->changeSetup(column, [a](ColumnSetup& setup) { setup.alignment = a; });
}

void GridUnit::SetGridRangeTextColor(int row1, int column1, int row2, int column2,
                                     const QColor& colour) {
  model_->changeLooks(row1, column1, row2, column2,
                      [&colour](CellLook& look) { look.colour = colour; });
}

void GridUnit::SetGridRangeFont(int row1, int column1, int row2, int column2, bool bold,
                                int pixelSize) {
  model_->changeLooks(row1, column1, row2, column2, [=](CellLook& look) {
    look.bold = bold;
    look.pixelSize = pixelSize;
  });
}

// Word wrap is a view-wide setting, so the range is ignored and any cell may wrap.
void GridUnit::SetGridRangeWordWrap(int, int, int, int) { view_->setWordWrap(true); }

// Formats grid row 0 across all columns as bold 14-pixel text, centred, in `colour`, at `height`;
// in the caption style the height goes to the horizontal header.
void GridUnit::FormatHeaderRow(int height, const QColor& colour, bool wordWrap) {
  const int last = columnCount() - 1;
  setRowHeight(0, height);
  SetGridRangeFont(0, 0, 0, last, true, 14);
  SetGridRangeAlignment(0, 0, 0, last, Qt::AlignHCenter);
  if (wordWrap) SetGridRangeWordWrap(0, 0, 0, last);
  SetGridRangeTextColor(0, 0, 0, last, colour);
}

void GridUnit::setFixedColumnCount(int columns) {
  // The shade is the palette's button brush at the time of the call.
  model_->setFixedColumns(columns, palette().button());
}

int GridUnit::fixedColumnCount() const { return model_->fixedColumns(); }
int GridUnit::columnWidth(int column) const { return view_->columnWidth(column); }
void GridUnit::setColumnWidth(int column, int width) { view_->setColumnWidth(column, width); }
// Measures up to sampleRows data rows and returns the width that about nine rows in ten fit, but
// never less than the caption's width.
int GridUnit::usualContentWidth(int column, int sampleRows) const {
  if (column < 0 || column >= columnCount()) return 0;
  // gridRow(0) is 1 only when the header is the caption; then the header section gives the caption
  // width, otherwise row 0 is a view row and sized as a cell.
  const int caption = model_->gridRow(0) > 0
                          ? view_->horizontalHeader()->sectionSizeHint(column)
                          : view_->sizeHintForIndex(model_->indexOf(0, column)).width();
  // The texts are measured with their fonts; only the row that sets the width
  // is asked of the cell's editor look, which adds the same margins to all.
  std::vector<std::pair<int, int>> widths;  // text width, grid row
  // Rows 1 to min(rowCount - 1, sampleRows) are sampled; source rows are read through the model
  // like any other.
  const int last = qMin(rowCount() - 1, sampleRows);
  const QFontMetrics plain = view_->fontMetrics();
  // A column repeats its texts (a state, a department, a day): each is laid
  // out once.
  QHash<QString, int> plainWidths;
  for (int r = 1; r <= last; ++r) {
    const QModelIndex at = model_->indexOf(r, column);
    const QVariant font = at.data(Qt::FontRole);
    const QString text = at.data(Qt::DisplayRole).toString();
    int width = 0;
    if (font.isValid()) {
      width = QFontMetrics(font.value<QFont>()).horizontalAdvance(text);
    } else {
      auto known = plainWidths.constFind(text);
      if (known == plainWidths.constEnd())
        known = plainWidths.insert(text, plain.horizontalAdvance(text));
      width = *known;
    }
    widths.emplace_back(width, r);
  }
  if (widths.empty()) return caption;
  // The width nine rows in ten fit in.
  const auto usual = widths.begin() + static_cast<ptrdiff_t>((widths.size() * 9 + 9) / 10 - 1);
  // nth_element puts only that entry in its sorted place, enough to read it without sorting all
  // rows.
  std::nth_element(widths.begin(), usual, widths.end());
  // A cell is drawn beside the grid line, which takes a pixel of the column.
  const int line = view_->showGrid() ? 1 : 0;
  // The chosen row's size hint adds the delegate's margins to its text width.
  return qMax(caption,
              view_->sizeHintForIndex(model_->indexOf(usual->second, column)).width() + line);
}

void GridUnit::setColumnHidden(int column, bool hidden) { view_->setColumnHidden(column, hidden); }
bool GridUnit::isColumnHidden(int column) const { return view_->isColumnHidden(column); }

int GridUnit::rowHeight(int row) const {
  // With the header as caption, grid row 0 has the header's height.
  if (row < model_->gridRow(0)) return view_->horizontalHeader()->height();
  return view_->rowHeight(model_->viewRow(row));
}

void GridUnit::setRowHeight(int row, int height) {
  if (row < 0 || row >= rowCount()) return;
  // Fixing the header's height is how the caption row gets its height.
  if (row < model_->gridRow(0)) view_->horizontalHeader()->setFixedHeight(height);
  else view_->setRowHeight(model_->viewRow(row), height);
}

int GridUnit::currentRow() const {
  const QModelIndex at = view_->currentIndex();
  return at.isValid() ? model_->gridRow(at.row()) : -1;
}

int GridUnit::currentColumn() const {
  const QModelIndex at = view_->currentIndex();
  return at.isValid() ? at.column() : -1;
}

void GridUnit::setCurrentCell(int row, int column) {
  const QModelIndex at = model_->indexOf(row, column);
  // An out-of-range or caption cell clears the current index instead.
  if (at.isValid()) view_->setCurrentIndex(at);
  else view_->selectionModel()->clearCurrentIndex();
}

QPoint GridUnit::lastPressPosition() const { return view_->lastPress; }

void GridUnit::scrollToRow(int row) {
  // Keeps the current column, or column 0 when there is none.
  const QModelIndex at = model_->indexOf(row, qMax(0, currentColumn()));
  if (at.isValid()) view_->scrollTo(at);
}

QTableView* GridUnit::view() const { return view_; }

}  // namespace wb
