/*
 * A chart view with its own zoom band: a left press inside the plot starts a drag, moves resize
 * the band clipped to the plot, and the release zooms the chart to the band or, if the band stayed
 * hidden, reports a click. Every mouse event first reports the pointer position in viewport
 * pixels.
 */
#include "widgets/chart/pego_view.h"

#include <QMouseEvent>
#include <QRubberBand>

namespace meter {

namespace {
// A drag shorter than this either way is a click.
constexpr int kMinDrag = 4;
}  // namespace

PegoView::PegoView(QChart* chart, QWidget* parent)
    : QChartView(chart, parent), band_(new QRubberBand(QRubberBand::Rectangle, viewport())) {
  setFrameShape(QFrame::NoFrame);
  // The view's own rubber band is off, so only the handling below zooms and can tell a drag from a
  // click.
  setRubberBand(QChartView::NoRubberBand);
  setRenderHint(QPainter::Antialiasing);
  viewport()->setMouseTracking(true);
}

QRectF PegoView::plot_rect() const {
  return mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
}

void PegoView::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  emit pointerAt(pos);
  if (event->button() == Qt::LeftButton) {
    origin_ = pos;
    dragging_ = plot_rect().contains(pos);
    band_->setGeometry(QRect(origin_, QSize()));
  }
  QChartView::mousePressEvent(event);
}

void PegoView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  emit pointerAt(pos);
  emit moved();
  if (dragging_) {
    const QRect r = QRect(origin_, pos).normalized();
    band_->setGeometry(r.intersected(plot_rect().toAlignedRect()));
    // The band shows only once the drag spans kMinDrag pixels both ways, and the release reads
    // that visibility as a zoom.
    band_->setVisible(r.width() >= kMinDrag && r.height() >= kMinDrag);
  }
  QChartView::mouseMoveEvent(event);
}

void PegoView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  emit pointerAt(pos);
  if (event->button() == Qt::LeftButton) {
    const bool zoom = dragging_ && band_->isVisible();
    dragging_ = false;
    band_->hide();
    if (zoom) {
      const QRectF area = chart()->mapFromScene(mapToScene(band_->geometry())).boundingRect();
      chart()->zoomIn(area);
      emit zoomed();
    } else {
      emit clicked();
    }
  }
  QChartView::mouseReleaseEvent(event);
}

}  // namespace meter
