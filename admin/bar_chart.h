#pragma once
// The bar-chart unit of the statistics window: categories along the bottom,
// one bar per series in each category, a value axis from 0 to its top, a
// title, an optional legend and the category-axis title. Painted directly.

#include <QColor>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

namespace wb {

// The top of the value axis for the largest value m (an integer, 0 or more):
// two significant digits plus one unit of the second above 99, else one
// significant digit plus one unit of it; `ageChart` always uses the second.
qint64 ValueAxisTop(qint64 m, bool ageChart);

class BarChart : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxCount = 100;
  static constexpr double kMaxValue = 10000000.0;

  explicit BarChart(QWidget* parent = nullptr);

  void setChartTitle(const QString& title);
  QString chartTitle() const { return title_; }
  void setCategoryAxisTitle(const QString& title);
  QString categoryAxisTitle() const { return axisTitle_; }
  void setShowLegend(bool on);
  bool showLegend() const { return legend_; }

  // Counts are held within 1 to 100; setting the present count keeps
  // the labels and values.
  void setSeriesCount(int n);
  int seriesCount() const { return static_cast<int>(series_.size()); }
  void setCategoryCount(int n);
  int categoryCount() const { return static_cast<int>(labels_.size()); }
  // Outside the existing ones: 0.
  void setCurrentSeries(int i);
  int currentSeries() const { return currentSeries_; }
  void setCurrentCategory(int i);
  int currentCategory() const { return currentCategory_; }

  // Of the current series / category.
  void setSeriesName(const QString& name);
  QString seriesName() const { return series_.at(currentSeries_).name; }
  void setSeriesColor(const QColor& colour);
  QColor seriesColor() const { return series_.at(currentSeries_).colour; }
  void setCategoryLabel(const QString& label);
  QString categoryLabel() const { return labels_.at(currentCategory_); }
  // Held within 0 to 10000000.
  void setValue(double v);
  double value() const { return series_.at(currentSeries_).values.at(currentCategory_); }
  void setValueAxisMaximum(double top);
  double valueAxisMaximum() const { return axisTop_; }

  // Where the plot area lies for a widget size (the bars stand inside it).
  static QRect plotArea(QSize size, bool legend);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Series {
    QString name;
    QColor colour = QColor(0, 255, 0);
    QVector<double> values;
  };
  QString title_, axisTitle_;
  bool legend_ = false;
  QVector<Series> series_;
  QVector<QString> labels_;
  int currentSeries_ = 0;
  int currentCategory_ = 0;
  double axisTop_ = 1;
};

}  // namespace wb
