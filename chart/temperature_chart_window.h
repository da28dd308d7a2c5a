#pragma once
// TemperatureChartWindow: the temperature chart of the current patient in the
// main window's content frame: three data grids (temperatures, other data,
// events), the chart page with its paging, scroll bar and printing, and the
// writing instructions.

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "chart/chart_geometry.h"
#include "chart/chart_page.h"
#include "chart/chart_rows.h"
#include "platform/db/database.h"
#include "platform/ui/unit_geometry.h"

class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QPushButton;
class QTabWidget;
class QTimer;

namespace wb {
class GridUnit;
}

namespace chart {

class ChartCanvas;

// A part of the chart's own scroll bar that reports presses, releases and the wheel.
class ScrollPiece : public QFrame {
  Q_OBJECT
 public:
  using QFrame::QFrame;
 Q_SIGNALS:
  void leftButtonDown();
  void leftButtonUp();
  // Notches of the wheel; a high-resolution wheel or a touchpad sends parts of one.
  void mouseWheel(double notches);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

class TemperatureChartWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TemperatureChartWindow(QWidget* owner = nullptr);

  QWidget* unit(const QString& name) const { return units_.value(name); }
  template <class T>
  T* unitAs(const QString& name) const {
    return qobject_cast<T*>(unit(name));
  }
  const wb::Units& units() const { return units_; }

  ChartCanvas* canvas() const { return canvas_; }
  QTabWidget* tabs() const { return tabs_; }
  ChartDrawState& drawState() { return state_; }
  int lastPage() const { return lastPage_; }
  const ThumbLayout& thumb() const { return thumb_; }
  bool thumbDragging() const { return dragging_ == 1; }

  // The mouse's screen y (tests replace it).
  static std::function<int()>& mouseScreenY();

  // Sets 体温选择夹's current tab without running its tab routine.
  void selectTab(int index);

  // Event routines.
  void OnTemperatureChartWindowCreated();
  void OnTemperatureChartWindowResized();
  void ShowTemperatureChartTab();
  void DrawChartFrame();
  void PlotChartData();

  void OnButton6Clicked();
  void OnButton7Clicked();
  void OnDownButtonClicked();
  void OnUpButtonClicked();
  void OnMiddlePieceMouseWheel(double notches);
  void OnMovingBarMouseWheel(double notches);
  void OnMiddlePieceLeftButtonDown();
  void OnMovingBarLeftButtonDown();
  void OnMiddlePieceLeftButtonUp();
  void OnMovingBarLeftButtonUp();
  void OnTemperatureChartWindowTimer1Tick();
  void OnTemperatureScrollFrameLeftButtonDown();
  void OnTemperatureCanvasLeftButtonDown();

  void OnButton9Clicked();
  // Draws the page of `canvas` on a printer prepared for `layout`.
  static bool PrintChartPage(QPrinter& printer, const ChartCanvas& canvas,
                             const PrintLayout& layout);
  // Draws the page of `canvas` in the layout's picture place on a sheet
  // painted at `dotsPerInch` (the printer's resolution), with the sheet's
  // top left at the painter's origin.
  static void PaintChartSheet(QPainter& painter, const ChartCanvas& canvas,
                              const PrintLayout& layout, double dotsPerInch);
  // The printer set up for a layout: exact sheet size, full page.
  static void SetUpPrinter(QPrinter& printer, const PrintLayout& layout);

  // Temperature grid.
  void OnAddTemperatureButtonClicked();
  void OnBrowseTemperatureButtonClicked();
  void OnModifyTemperatureButtonClicked();
  void OnSaveTemperatureButtonClicked();
  void OnCancelTemperatureButtonClicked();
  void OnTemperatureGridCurrentCellChanged(int row, int column);
  // Other-data grid.
  void OnAddDataButtonClicked();
  void OnBrowseDataButtonClicked();
  void OnModifyDataButtonClicked();
  void OnSaveDataButtonClicked();
  void OnCancelDataButtonClicked();
  // Events grid.
  void OnAddEventButtonClicked();
  void OnBrowseEventButtonClicked();
  void OnModifyEventButtonClicked();
  void OnSaveEventButtonClicked();
  void OnCancelEventButtonClicked();
  void OnEventGridCellEdited(int row, int column, const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUnits();
  template <class T>
  T* add(QWidget* parent, const char* name, const QRect& geometry);
  QPushButton* button(const char* name) const;
  wb::GridUnit* grid(const char* name) const;
  ChartPageInputs pageInputs() const;
  void drawPage();          // DrawChartFrame and PlotChartData
  void turnPage(int step);  // 下一页 (1) and 上一页 (−1)
  void scrollBy(double pageMove);
  void setHeader(wb::GridUnit* g, const QStringList& headers, const QList<int>& widths);
  bool openDatabase();
  // The grid row that a modify acts on, or -1 (no right, no database, an empty
  // grid, or no listed row chosen — the last two said to the user).
  int rowToModify(wb::GridUnit* g);
  // Writes a correction of listed row r and says how it went ("… 编号为 7
  // 体温数据修改成功", or what failed); asks first when someone stored other
  // values in the changed columns since the list showed them. The row then
  // shows the stored recorders in `recorderColumn` (−1: none).
  bool modifyListedRow(wb::GridUnit* g, int r, RowChange change, const QString& what,
                       int recorderColumn);
  // Saves the entered rows of the other-data or events grid; `rowWrite` gives
  // one row's write, or why the row cannot be saved. Saved rows leave the
  // grid; the others stay as typed.
  void saveEntryRows(wb::GridUnit* g, const std::function<QString(int, SlotWrite*)>& rowWrite);

  wb::Units units_;
  QTabWidget* tabs_ = nullptr;
  ChartCanvas* canvas_ = nullptr;
  QTimer* timer_ = nullptr;
  wb::Database database_;  // 外部数据库1
  ChartDrawState state_;
  ThumbLayout thumb_;
  int lastPage_ = 0;
  double scrollOffset_ = 0;  // page pixels the page has moved up from its start
  int dragging_ = 0;
  int lastMouseY_ = 0;
  QString entryHour_;
};

// The column of 体温单 that an item of the other-data grid writes (empty
// when the item names no such column).
QString dataItemColumn(const QString& item);
// The time of day in Chinese numerals: 二十时七分.
QString chineseClockText(int hour, int minute);

}  // namespace chart

// Routines of the main window's patient pane that belong to the chart.
void OnPatientListPopupTemperatureChartSelected();
// The chart window in the content frame, if one is loaded.
chart::TemperatureChartWindow* temperatureChartWindow();
