/*
 * Converts twip design coordinates to pixels and records each placed widget's pixel rectangle in a
 * widget property. ReSize rescales those recorded rectangles whenever the window is resized.
 */
#include "widgets/draw/geometry.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>
#include <cmath>

namespace meter {

namespace {
const char* const kDesignProp = "design_rect";
}  // namespace

int twips(int tw) { return static_cast<int>(std::lround(tw / double(kTwipsPerPixel))); }

QRect twips_rect(int left, int top, int width, int height) {
  // Edges are converted, not sizes, so controls that touch in twips touch in pixels.
  const int l = twips(left), t = twips(top);
  // Example: a control at 7 twips, 7 wide, gets edges 0 and 1, one pixel wide, and its neighbour
  // at 14 starts at 1; converting the width alone would give it 0 pixels and a gap.
  return QRect(l, t, twips(left + width) - l, twips(top + height) - t);
}

void place(QWidget* w, int left, int top, int width, int height) {
  const QRect r = twips_rect(left, top, width, height);
  w->setProperty(kDesignProp, r);
  w->setGeometry(r);
}

QRect design_rect(const QWidget* w) { return w->property(kDesignProp).toRect(); }

ReSize::ReSize(QWidget* window) : QObject(window), window_(window), design_(window->size()) {
  window->installEventFilter(this);
}

void ReSize::apply() {
  if (!window_ || design_.isEmpty()) return;
  const double sx = window_->width() / double(design_.width());
  const double sy = window_->height() / double(design_.height());
  for (QWidget* w : window_->findChildren<QWidget*>()) {
    const QRect d = design_rect(w);
    // Widgets never passed to place() have a null design rect and keep their geometry, as do child
    // windows; every placed descendant, however deeply nested, is scaled by the window's own
    // factors.
    if (d.isNull() || w->isWindow()) continue;
    const int l = int(std::lround(d.left() * sx)), t = int(std::lround(d.top() * sy));
    const int r = int(std::lround((d.left() + d.width()) * sx));
    const int b = int(std::lround((d.top() + d.height()) * sy));
    w->setGeometry(l, t, r - l, b - t);
  }
}

bool ReSize::eventFilter(QObject* obj, QEvent* ev) {
  if (obj == window_ && ev->type() == QEvent::Resize) apply();
  return QObject::eventFilter(obj, ev);
}

}  // namespace meter
