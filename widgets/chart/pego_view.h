#pragma once
// The chart's view: reports every pointer event, zooms to a dragged rectangle (left button) and
// takes a press and release without a drag as a click.
#include <QChartView>
#include <QPoint>

QT_BEGIN_NAMESPACE
class QRubberBand;
QT_END_NAMESPACE

namespace meter {

class PegoView : public QChartView {
  Q_OBJECT
 public:
  PegoView(QChart* chart, QWidget* parent);

 signals:
  void pointerAt(QPoint pos);  // every pointer event, in viewport pixels
  void moved();
  void clicked();
  void zoomed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRectF plot_rect() const;  // plot area in viewport pixels

  QRubberBand* band_;
  QPoint origin_;
  bool dragging_ = false;
};

}  // namespace meter
