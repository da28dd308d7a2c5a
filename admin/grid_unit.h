#pragma once
// The grid of the settings and statistics windows: a table whose row 0 is the
// header row (written like any other row), cells of text or check marks, and
// per-column editors (a choice list or a check box).

#include <QColor>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTableWidget>

namespace wb {

class GridUnit : public QTableWidget {
  Q_OBJECT
 public:
  explicit GridUnit(QWidget* parent = nullptr);

  // Back to one empty row and column, every editor and format gone.
  void ResetGridFormatting();

  void SetGridCell(int row, int column, const QString& text);
  QString GetGridCell(int row, int column) const;
  // Check-mark cells (the check-box editor).
  void SetGridCheck(int row, int column, bool checked);
  bool GetGridCheck(int row, int column) const;

  // Appends one row at the end; returns its index.
  int InsertGridRow();
  void DeleteGridRow(int row);

  void SetGridRangeReadOnly(int row1, int column1, int row2, int column2, bool readOnly = true);
  void SetGridRangeAlignment(int row1, int column1, int row2, int column2, Qt::Alignment alignment);
  void SetGridRangeTextColor(int row1, int column1, int row2, int column2, const QColor& colour);
  void SetGridRangeFont(int row1, int column1, int row2, int column2, bool bold, int pixelSize);
  void SetGridRangeWordWrap(int row1, int column1, int row2, int column2);

  // Input kind 4: a combo box offering `choices`; kind 5: a check box.
  void SetGridColumnChoices(int column, const QStringList& choices);
  void SetGridColumnCheckBoxes(int column);
  QStringList columnChoices(int column) const { return choices_.value(column); }

  // The header row's look shared by every grid of the program.
  void FormatHeaderRow(int height, const QColor& colour, bool wordWrap = false);

  // Ends an edit still open in a cell, keeping what was typed.
  void CommitOpenEditor();

  // Where the last mouse press in the grid was, in content coordinates.
  QPoint lastPressPosition() const { return lastPress_; }

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  QTableWidgetItem* cell(int row, int column);
  QHash<int, QStringList> choices_;
  QSet<int> checkColumns_;
  QPoint lastPress_;
};

}  // namespace wb
