/*
 * Computes the lines of a 3-D frame around a control and paints them on one shared child surface
 * of the container; it also cuts a window to a six-cornered outline. draw_3d maps the control into
 * container coordinates and gets the lines from draw_3d_lines, which builds frames with frame_at
 * in greys chosen by style. It appends them to the container's Frame3dSurface, creating that
 * surface on first use. Lines pile up on the surface and are all repainted on every paint. Depth
 * and style are adjusted before the check for a place, so they change even when nothing is drawn.
 */
#include "widgets/draw/draw_3d.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <cmath>
#include <limits>

#include "widgets/bgr_color.h"
#include "widgets/draw/geometry.h"

namespace meter {

namespace {

// Puts the same level into all three bytes of 0x00BBGGRR, so grey(128) is 0x808080.
constexpr uint32_t grey(uint32_t g) { return g + 256 * g + 65536 * g; }

struct Greys {
  uint32_t outer_lt, outer_rb, inner_lt, inner_rb;
};

Greys greys_of(int32_t style) {
  static const Greys table[] = {
      {grey(240), grey(128), grey(240), grey(128)},  // raised
      {grey(240), grey(128), grey(128), grey(240)},  // raised outside, sunken inside
      {grey(128), grey(240), grey(240), grey(128)},  // sunken outside, raised inside
      {grey(128), grey(240), grey(128), grey(240)},  // sunken
      {grey(192), grey(192), grey(192), grey(192)},  // flat
  };
  // A negative style gives black lines; a style above 4 never reaches the table, because
  // draw_3d_lines turns it into 3.
  if (style < 0) return {0, 0, 0, 0};
  return table[style];
}

// The bottom line runs one unit further right, closing the corner.
void frame_at(std::vector<Line3d>& out, const QRect& c, int q, uint32_t lt, uint32_t rb) {
  const int L = c.x(), T = c.y(), W = c.width(), H = c.height();
  out.push_back({{L - q, T - q}, {L - q, T + H + q}, lt});
  out.push_back({{L - q, T - q}, {L + W + q, T - q}, lt});
  out.push_back({{L + W + q, T - q}, {L + W + q, T + H + q}, rb});
  // The end point is left out when painting, so ending the bottom line at L+W+q+1 still paints the
  // corner pixel the right line leaves out; for c at x 10 width 20 and q 1, the right line paints
  // y 9 to 30 at x 31 and the bottom line paints x 9 to 31.
  out.push_back({{L - q, T + H + q}, {L + W + q + 1, T + H + q}, rb});
}

// The container's own surface: a child under every other child that paints the frames once made.
class Frame3dSurface : public QWidget {
  Q_OBJECT
 public:
  explicit Frame3dSurface(QWidget* container) : QWidget(container) {
    setObjectName(QStringLiteral("draw_3d_surface"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(container->rect());
    container->installEventFilter(this);
    // Lowered below its siblings so the frames show beneath the child controls; being transparent
    // for the mouse leaves every press to the controls and the container.
    lower();
    show();
  }
  void add(const std::vector<Line3d>& lines) {
    lines_.insert(lines_.end(), lines.begin(), lines.end());
    update();
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (obj == parent() && ev->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(obj, ev);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (const Line3d& l : lines_) {
      if (l.from == l.to) continue;
      // Like the system's line drawing, the last point is left out.
      const QPoint d = l.to - l.from;
      // The sign of each component, so the end is pulled back one pixel along the line; a line one
      // step long becomes a single point.
      const QPoint step((d.x() > 0) - (d.x() < 0), (d.y() > 0) - (d.y() < 0));
      p.setPen(QPen(to_qcolor(l.color), 1));
      if (l.to - step == l.from)
        p.drawPoint(l.from);
      else
        p.drawLine(l.from, l.to - step);
    }
  }

 private:
  std::vector<Line3d> lines_;
};

}  // namespace

std::vector<Line3d> draw_3d_lines(const std::optional<QRect>& ctl, int16_t& depth, int32_t& style,
                                  int32_t band) {
  if (style > 4) style = 3;
  const Greys g = greys_of(style);
  if (depth < std::numeric_limits<int16_t>::max()) ++depth;  // an overflow leaves it as it was
  const int D = depth;
  // The band counts down in the caller's own variable, drawn or not.
  if (band != 0 && D >= 1) depth = 0;
  std::vector<Line3d> out;
  if (!ctl) return out;
  if (band != 0) {
    // Example with a band: depth 2 comes in, D is 3, the caller's depth goes back to 0, and outer
    // frames are drawn at distances 3, 2 and 1.
    for (int q = D; q >= 1; --q) frame_at(out, *ctl, q, g.outer_lt, g.outer_rb);
  } else {
    frame_at(out, *ctl, D, g.outer_lt, g.outer_rb);
  }
  // The inner frame, one pixel out, is drawn last, over the nearest outer frame.
  frame_at(out, *ctl, 1, g.inner_lt, g.inner_rb);
  return out;
}

void draw_3d(QWidget* container, QWidget* ctl, int16_t& depth, int32_t* style, int32_t* band) {
  int32_t style_local = 0, band_local = 0;
  int32_t& st = style ? *style : style_local;
  int32_t& bd = band ? *band : band_local;
  std::optional<QRect> place;
  if (ctl) {
    if (auto* frame = qobject_cast<QFrame*>(ctl)) frame->setFrameShape(QFrame::NoFrame);
    place = QRect(ctl->mapTo(container, QPoint(0, 0)), ctl->size());
  }
  const std::vector<Line3d> lines = draw_3d_lines(place, depth, st, bd);
  if (lines.empty() || !container) return;
  auto* surface = container->findChild<Frame3dSurface*>(QStringLiteral("draw_3d_surface"),
                                                        Qt::FindDirectChildrenOnly);
  if (!surface) surface = new Frame3dSurface(container);
  surface->add(lines);
}

QPolygon win_rgn_points(double width_twips, double scale_w, double scale_h) {
  auto r = [](double v) { return int(std::nearbyint(v)); };  // halves to even
  QPolygon p;
  p << QPoint(0, 0) << QPoint(r(width_twips / kTwipsPerPixel - 6), 0) << QPoint(r(scale_w), 6)
    << QPoint(r(scale_w), r(scale_h)) << QPoint(6, r(scale_h)) << QPoint(0, r(scale_h - 6));
  return p;
}

void win_rgn(QWidget* frm, const QWidget* client) {
  const QWidget* area = client ? client : frm;
  const QPolygon pts = win_rgn_points(frm->frameGeometry().width() * double(kTwipsPerPixel),
                                      area->width(), area->height());
  frm->setMask(QRegion(pts, Qt::OddEvenFill));
}

}  // namespace meter

#include "draw_3d.moc"
