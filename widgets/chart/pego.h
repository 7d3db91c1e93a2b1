#pragma once
// The chart of every window on Qt Charts. Series and points count from 0; each point has a
// value per series and one label. The chart keeps all points itself and hands Qt Charts only
// the points in view, and only when the picture is rebuilt (ChartAction 0 or RedrawChart):
// puts and appends change the data, not the picture.
//
// X positions count in points from 1, whichever points are in view: point p owns the cell
// [p + 1, p + 2) and is drawn at its middle, p + 1.5, so Int(gx) - 1 of PixelToGraph is the
// number of the point nearest the pointer.
#include <QPoint>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <initializer_list>

QT_BEGIN_NAMESPACE
class QAbstractSeries;
class QChart;
QT_END_NAMESPACE

namespace meter {

class Pego : public QWidget {
  Q_OBJECT
 public:
  explicit Pego(QWidget* parent = nullptr);
  ~Pego() override;

  // Values and labels outside the counts read as 0 and empty text; puts there are ignored.
  void setSeriesCount(int count);
  int SeriesCount() const;
  void setPointCount(int count);
  int PointCount() const;
  float PointValue(int series, int point) const;
  void setPointValue(int series, int point, float value);
  QString PointLabel(int point) const;
  // The X axis shows a point without label, and a cell beyond the points held, with no text.
  void setPointLabel(int point, const QString& text);
  void setSeriesLabel(int series, const QString& text);
  void setSeriesColor(int series, uint32_t bgr);     // 0x00BBGGRR
  void setSeriesLineStyle(int series, int code);     // 0/9 solid, 5 dashed, 12 dotted
  // Entry k of the drawn-series list; k -1 with 0 empties it. An empty list draws every series
  // with a label; a series in the list is drawn with or without one. The legend names only
  // series with a label.
  void setShownSeries(int k, int series);
  // Axis 0 draws the first count(0) series, axis 1 the next count(1)...; series past every group
  // go with the last group. Without counts every series is drawn against axis 0.
  void setAxisSeriesCount(int axis, int count);
  void setAxisSelect(int axis);
  void setPlotStyle(int code);                       // 0 lines, 1 bars, for the selected axis
  void setAxisTitle(const QString& text);            // selected axis
  void setAxisColor(uint32_t bgr);                   // selected axis
  // The newest that many points shown; 0 all. More than the points held: the X axis spans that
  // many cells, the points from its start.
  void setVisiblePoints(int count);
  int VisiblePoints() const;
  void setPointerPoint(int point);                   // remembered; the view does not change
  int PointerPoint() const;
  void ChartAction(int code);                        // 0 rebuild from the data, 19 unzoom
  void RedrawChart();                                // the same rebuild as ChartAction 0
  intptr_t ChartHandle() const;
  QPoint LastPointerPos() const;                     // in this widget's pixels
  // gx the X position (points from 1, see above), gy the value on the Y axis of that axis.
  void PixelToGraph(int axis, int x, int y, double& gx, double& gy) const;
  // Appearance properties no window relies on: accepted and ignored.
  void setProperty(int id, const QVariant& value);
  using QObject::setProperty;

  // Appends one point: values[s] for series s < count, 0 for the others; the oldest drops out.
  void append_point(const float* values, int count);
  void append_point(std::initializer_list<float> values);
  // Appends the label of the newest point; the oldest label drops out.
  void append_label(const QString& label);

  // What is handed to Qt Charts, for tests: the chart, and the Qt series drawing a series
  // (a QLineSeries, or a QAreaSeries for bars; nullptr while the series is not drawn).
  QChart* chart() const;
  QAbstractSeries* drawnSeries(int series) const;

 signals:
  void MouseMove();
  void Click();

 private:
  class Impl;
  Impl* d_;
};

// Companion library call. 3276: data is const float*, SeriesCount values per point (series
// order), count points appended. 3277: data is const QString*, count labels appended. A handle
// of a chart that no longer exists, or any other property, is ignored.
void PEvset(intptr_t handle, int property, const void* data, int count);

}  // namespace meter
