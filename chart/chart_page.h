#pragma once
// Drawing one seven-day page of the temperature chart on the panel: the fixed
// frame, the page-dependent header rows, and the plotting of the stored rows.
// The window keeps one of these; it carries the drawing state from one row to
// the next and from one drawing to the next.

#include <QDateTime>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "chart/chart_geometry.h"

namespace wb {
class Database;
}

namespace chart {

class ChartCanvas;

// The smallest size a value is written at on screen and on paper alike, and
// the smallest at which the printed sheet still shows one clearly.
inline constexpr int kSmallestReadable = 6;
inline constexpr int kSmallestPrinted = 5;

// A value laid out in its place: its lines, their size and the first one's
// top; `whole` false when it does not fit at any size down to the smallest.
struct FittedRowValue {
  QStringList lines;
  int size = 0;
  int top = 0;
  bool whole = false;
};
FittedRowValue fitRowValue(const QString& value, const RowPlace& place, int smallest);
// How many characters from the start of `value` fit its place at a readable size.
qsizetype readableLength(const QString& value, const RowPlace& place);

// What the page shows of the patient and where the page stands.
struct ChartPageInputs {
  QString hospitalName;
  QString patientName, patientDepartment, patientBed, patientInpatientNo;
  QString admissionDate;  // the admission date as text
  QString pageText;       // the text of 页码编辑框
  // With no patient chosen the page shows nobody: no day, no row.
  bool hasPatient() const { return !patientName.isEmpty() || !patientInpatientNo.isEmpty(); }
  // The days of a page are counted from the admission: a patient whose
  // admission date cannot be read (an older file's damaged row) has no days
  // to count, so the chart is one empty page, as nobody's is, never weeks
  // counted from the empty date.
  bool hasStay() const;
};

// One row of 体温单 as the painters read it (texts; 日期 as a date-time).
using ChartRow = QHash<QString, QString>;

// What one drawing carries from one row to the next. Every page starts it
// afresh, so a page looks the same however it was reached.
struct ChartDrawState {
  int temperatureLinked = 0;
  int pulseLinked = 0;
  QPoint prevTemperature, prevPulse, prevHeartRate;
  int prevHeartRateX = 0;
  int lastRespirationY = 0;
  // The days after the operation reached at the end of the page last drawn
  // (caption of 透明标签3; its designed text when the page shows none).
  QString operationCounter = QStringLiteral("手术日期记录");
  // The current-patient values of the last row drawn (empty when none was).
  bool rowDrawn = false;
  QString lastPulse, lastRespiration, lastBloodPressure, lastOperationDays;
};

class ChartPage {
 public:
  ChartPage(ChartCanvas& canvas, ChartDrawState& state) : c_(canvas), st_(state) {}

  void DrawChartFrame(const ChartPageInputs& in);
  // Plots the rows of the patient (ordered by 日期, then 排序4) that fall on
  // the page, then the page-dependent header rows; the days after an
  // operation count from the operations among `rows` (those before the
  // page included).
  void PlotRows(const ChartPageInputs& in, const QList<ChartRow>& rows);
  // Reads the patient's rows from `db` (open) and plots them; false when the
  // query fails (nothing is drawn then).
  bool PlotChartData(wb::Database& db, const ChartPageInputs& in);

  void DrawChartDot(int x, int y, const QColor& colour);
  void DrawChartCross(int x, int y, const QColor& colour);
  void DrawChartCircle(int x, int y, const QColor& colour);
  void DrawChartLine(int x1, int y1, int x2, int y2, const QColor& colour);

  void DrawDateRow(const ChartPageInputs& in);
  void DrawHospitalDayRow(const ChartPageInputs& in);
  // Each day of the page shows the days since the latest operation on or
  // before it: 手术 on the day itself, then 1 to kDaysAfterOperation.
  void DrawDaysAfterOperation(const ChartPageInputs& in, const QList<QDate>& operations);

 private:
  void plotRow(ChartRow& row, int k);
  void DrawChartEventText(ChartRow& row, int k);
  void PlotHeartRateAtPulse(ChartRow& row, int k);
  void PlotHeartRate(ChartRow& row, int k);
  void PlotPulse(ChartRow& row, int k);
  void DrawLowTemperatureArrow(ChartRow& row, int k);
  void PlotTemperature(ChartRow& row, int k);
  void PlotCooledTemperature(ChartRow& row, int k);
  // A value of a lower row, within its place.
  void drawRowValue(const QString& value, const RowPlace& place);
  // Keeps a value of a row written once a day for its place.
  void keepForPlace(const QString& value, const RowPlace& place);
  void resetForPage();
  void writeInDay(int i, int x, int y, const QString& text);
  int slotXOf(ChartRow& row, int k);

  ChartCanvas& c_;
  ChartDrawState& st_;
  // The values of the page's rows that share one place, in the order of
  // their days and slots; written once the page's rows are read.
  struct PlaceValues {
    RowPlace place;
    QStringList values;
  };
  QList<PlaceValues> placeValues_;
};

// The rows as the page draws them: ordered by day and time slot, each slot
// once (two stored rows of one slot merged, the newest row's values first),
// rows with no day or slot left out.
QList<ChartRow> slotRows(const QList<ChartRow>& rows);

// How many days after an operation the chart counts.
inline constexpr int kDaysAfterOperation = 15;

// The first day of a page (1-based) of a stay admitted at `admission`.
QDate pageStartDate(const QDateTime& admission, int page);

// The page number in the page box (its leading number, held within
// ±kMaxPageNumber).
inline constexpr int kMaxPageNumber = 100000000;
int pageNumber(const QString& pageText);
// The vertical form of an event text: 2-byte pieces joined by CR.
QString verticalText(const QString& text);

}  // namespace chart
