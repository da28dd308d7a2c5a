#pragma once
// The small grid of the chart's data tabs, with the habits of the grid unit
// the routines were written for: row 0 is the header row (shown as the
// table's header), data rows start at 1, every cell holds a text, a column can
// take a date editor or a drop-down list, and cell ranges can be made
// read-only or aligned.

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTableWidget>

namespace chart {

class ChartGrid : public QTableWidget {
  Q_OBJECT
 public:
  enum InputKind { TextInput = 0, DateInput = 3, ListInput = 4 };

  explicit ChartGrid(QWidget* parent = nullptr);

  // Rows including the header row; setting 1 keeps only the header row.
  int gridRowCount() const { return rowCount() + 1; }
  void setGridRowCount(int rows);
  int gridColumnCount() const { return columnCount(); }
  void setGridColumnCount(int columns);
  int fixedColumnCount() const { return fixedColumns_; }
  void setFixedColumnCount(int columns);

  void InsertGridRow();  // appends one row
  void SetGridCell(int row, int column, const QString& text);
  QString GetGridCell(int row, int column) const;
  int GetGridCurrentRow() const;  // 0 when the cursor is on no data row
  int GetGridSelectedRow() const { return GetGridCurrentRow(); }
  int GetGridCurrentColumn() const { return currentColumn(); }
  void SetGridColumnWidth(int column, int width);
  // Column editors: kind 3 the date editor, 4 the list last built.
  void ClearGridChoiceList() { choices_.clear(); }
  void AddGridChoiceItem(const QString& item) { choices_ << item; }
  void SetGridColumnInputKind(int column, int kind);
  InputKind columnInputKind(int column) const { return kinds_.value(column, TextInput); }
  QStringList columnChoices(int column) const { return columnChoices_.value(column); }
  void SetGridRangeReadOnly(int row1, int column1, int row2, int column2);
  bool isCellReadOnly(int row, int column) const;
  // 1 left, 2 centred.
  void SetGridRangeAlignment(int row1, int column1, int row2, int column2, int alignment);

 Q_SIGNALS:
  // The cursor moved to another cell (grid row, column).
  void gridCurrentCellChanged(int row, int column);
  // The user finished editing a cell (grid row, column, new text).
  void cellEdited(int row, int column, const QString& text);

 private:
  QTableWidgetItem* itemAt(int row, int column);
  void applyReadOnly(int row, int column);

  int fixedColumns_ = 0;
  QStringList choices_;
  QHash<int, InputKind> kinds_;
  QHash<int, QStringList> columnChoices_;
  QSet<QPair<int, int>> readOnly_;  // (grid row, column)
  int programmatic_ = 0;
};

}  // namespace chart
