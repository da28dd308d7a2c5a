#pragma once
// The grid unit: a table of text cells shown by a QTableView over a model of
// our own, so that a grid of many rows costs no widget item per cell.
//
// Coordinates are grid coordinates everywhere in this interface:
// - row 0 is the header row. It is written like any other row (SetGridCell(0,
//   c, caption)) and never edited by the user. It is either the first row of
//   the body, scrolling with it (HeaderInBody), or shown as the view's column
//   caption, staying in place (HeaderAsCaption);
// - data rows are 1 … rowCount() - 1; rowCount() counts the header row, so it
//   is never below 1.
// Every cell holds a text (an empty cell reads as "", never a null text).
// Reading or writing outside the grid does nothing and reads "".
//
// Editors are chosen per column (SetGridColumnInputKind). Cells can be made
// read-only by ranges; the marks go with their rows when rows are deleted.
// Each row may carry a value of the caller's (a hidden row key), which moves
// with the row.
//
// Signals speak grid coordinates too. cellEdited is emitted for what the user
// changed through an editor or a check box, never for SetGridCell.
//
// A list far longer than a screen need not be held at all: a row source gives
// the data rows when they are shown (setRowSource). The grid keeps only the
// few blocks of rows last shown, so its memory does not grow with the list.

#include <QColor>
#include <QPoint>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>

class QTableView;

namespace wb {

// Data rows that a grid reads as it shows them. Rows are counted from 0 here
// (grid row 1 is source row 0); their cells are read-only texts.
class GridRowSource {
 public:
  virtual ~GridRowSource() = default;
  // How many rows the source has; asked once, when it is given to the grid.
  virtual int rowCount() const = 0;
  // The texts of rows first … first + count - 1, one list per row, column by
  // column. A row (or cell) that cannot be read comes back short or empty and
  // shows as empty cells.
  virtual QList<QStringList> readRows(int first, int count) = 0;
};

class GridModel;
class GridView;

class GridUnit : public QWidget {
  Q_OBJECT
 public:
  enum HeaderStyle { HeaderInBody, HeaderAsCaption };
  // How a column's cells are edited.
  enum InputKind {
    TextInput,    // a line of text
    DateInput,    // a date editor; writes 2013-05-06
    ListInput,    // a drop-down list that also takes a typed text
    ChoiceInput,  // a drop-down list of the choices only; a stored text that
                  // is not among them stays until another choice is made
    CheckInput,   // a check box in each data row (GetGridCheck / SetGridCheck)
  };

  explicit GridUnit(QWidget* parent = nullptr, HeaderStyle style = HeaderInBody);
  ~GridUnit() override;

  // ---- size -----------------------------------------------------------------
  int rowCount() const;
  // Keeps rows 0 … rows - 1 (at least the header row); new rows are empty.
  void setRowCount(int rows);
  int columnCount() const;
  void setColumnCount(int columns);
  // Appends one empty row; returns its index.
  int InsertGridRow();
  // Appends rows of texts at once (a long list in one step); returns the
  // index of the first.
  int AppendGridRows(const QList<QStringList>& rows);
  // Removes a data row (the header row stays; rows of a source stay).
  void DeleteGridRow(int row);
  // Replaces the data rows with the rows of `source`. They stay until the row
  // count is set, rows are appended or the grid is reset.
  void setRowSource(std::unique_ptr<GridRowSource> source);
  // Back to the header row alone in one column, every editor, mark and format gone.
  void ResetGridFormatting();

  // ---- cells ----------------------------------------------------------------
  QString GetGridCell(int row, int column) const;
  void SetGridCell(int row, int column, const QString& text);
  // The check mark of a cell (shown in CheckInput columns).
  bool GetGridCheck(int row, int column) const;
  void SetGridCheck(int row, int column, bool checked);
  // A value of the caller's that belongs to the row (e.g. its database key).
  QVariant rowData(int row) const;
  void setRowData(int row, const QVariant& value);

  // ---- editing --------------------------------------------------------------
  // `choices` are offered by ListInput and ChoiceInput.
  void SetGridColumnInputKind(int column, InputKind kind, const QStringList& choices = {});
  InputKind columnInputKind(int column) const;
  QStringList columnChoices(int column) const;
  // Marks existing cells of the range read-only (or editable again).
  void SetGridRangeReadOnly(int row1, int column1, int row2, int column2, bool readOnly = true);
  // Whether the user may not change the cell: the header row, a row of a
  // source, or a read-only mark.
  bool isCellReadOnly(int row, int column) const;
  // Whether the user may edit the grid at all (true by default).
  void setGridEditable(bool editable);
  // Opens the cell's editor, as a double click does.
  void EditGridCell(int row, int column);
  // Ends an edit still open in a cell, keeping what was typed.
  void CommitOpenEditor();

  // ---- look -----------------------------------------------------------------
  // Horizontal alignment of the cells; they are centred vertically.
  void SetGridRangeAlignment(int row1, int column1, int row2, int column2, Qt::Alignment alignment);
  // The alignment of a column's data rows, present and to come, those of a
  // source included; a cell's own alignment comes first. 0: the default.
  void SetGridColumnAlignment(int column, Qt::Alignment alignment);
  void SetGridRangeTextColor(int row1, int column1, int row2, int column2, const QColor& colour);
  void SetGridRangeFont(int row1, int column1, int row2, int column2, bool bold, int pixelSize);
  // Lets long texts wrap onto more lines (the view wraps every cell's text).
  void SetGridRangeWordWrap(int row1, int column1, int row2, int column2);
  // The header row's look shared by every grid of the program: its height,
  // bold 14 px text centred in `colour`, optionally wrapped.
  void FormatHeaderRow(int height, const QColor& colour, bool wordWrap = false);
  // The first `columns` columns of the data rows are shaded like buttons.
  void setFixedColumnCount(int columns);
  int fixedColumnCount() const;
  int columnWidth(int column) const;
  void setColumnWidth(int column, int width);
  // The width the column needs to show its caption whole and the texts of
  // nine in ten of its first `sampleRows` data rows (a rare long text does not
  // widen it). Data rows of a source are read for it.
  int usualContentWidth(int column, int sampleRows = 64) const;
  void setColumnHidden(int column, bool hidden);
  bool isColumnHidden(int column) const;
  int rowHeight(int row) const;
  void setRowHeight(int row, int height);

  // ---- cursor ---------------------------------------------------------------
  // The current cell's row and column, -1 when there is none.
  int currentRow() const;
  int currentColumn() const;
  void setCurrentCell(int row, int column);
  // Where the last mouse press in the grid was, in content coordinates (the
  // horizontal scroll added; y as seen in the viewport).
  QPoint lastPressPosition() const;
  // Brings the row into view.
  void scrollToRow(int row);

  // The view, for what this interface does not cover (focus, fonts of the view).
  QTableView* view() const;

 Q_SIGNALS:
  // The cursor moved to another cell.
  void currentCellChanged(int row, int column);
  // The user clicked a cell.
  void cellClicked(int row, int column);
  // The user changed a cell's text or check mark.
  void cellEdited(int row, int column, const QString& text);

 private:
  GridModel* model_;
  GridView* view_;
};

}  // namespace wb
