/*
 * Paints the whole dial onto a QImage in a fixed order: back colour and picture, face, value arc,
 * border, ticks, needle and value text, so each later part lies over the earlier ones. DialPainter
 * holds one QPainter on the surface and turns stored colours, system-colour references included,
 * into QColors through the look's palette. A pen or brush set in one step stays in force for the
 * next step that does not set its own. Geometry comes from the dial_math routines, and a partial
 * face and the value arc are drawn as radial lines from the centre, one per whole degree.
 */
#include "widgets/dial/dial_paint.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "widgets/dial/dial_math.h"
#include "widgets/dial/sys_color.h"

namespace meter {

using namespace dial;

namespace {

// A box whose right and bottom edges are excluded, as QPainter draws an outline over w + 1 pixels.
QRectF outline_rect(const Box& b) {
  // Example: box 3, 2, 198, 197 gives a 194 by 194 rectangle at (3, 2) whose outline covers 195
  // pixels.
  return QRectF(b.left, b.top, double(b.right) - b.left - 1, double(b.bottom) - b.top - 1);
}

class DialPainter {
 public:
  DialPainter(QImage& surface, const DialFields& f, const DialLook& look)
      : p_(&surface), f_(f), look_(look), centre_(f.XCenter, f.YCenter) {}

  void pen(const QColor& c, int width) {
    // The platform draws a pen of width 0 or less one pixel wide.
    p_.setPen(QPen(c, std::max(width, 1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  void pen_ref(int32_t colour, int width) { pen(real(colour), width); }
  void fill(int32_t colour) { p_.setBrush(real(colour)); }
  void hollow() { p_.setBrush(Qt::NoBrush); }
  // Negative stored colours are system-colour references and resolve through the look's palette.
  QColor real(int32_t colour) const { return to_qcolor(RealColor(colour, look_.palette)); }

  void radial(int32_t r, int32_t a) { p_.drawLine(centre_, AnglePoint(f_, r, a)); }
  void ellipse(const Box& b) { p_.drawEllipse(outline_rect(b)); }
  void rectangle(const Box& b) { p_.drawRect(outline_rect(b)); }
  // Counter-clockwise from the ray through `from` to the ray through `to`, on the ellipse of b.
  void arc(const Box& b, QPoint from, QPoint to) {
    // QPainter measures angles counter-clockwise from three o'clock in sixteenths of a degree; y
    // is flipped because screen y grows downwards. Example: from at 90 and to at 0 give a span of
    // (0 - 90 + 720) mod 360 = 270.
    const double cx = (double(b.left) + b.right) / 2, cy = (double(b.top) + b.bottom) / 2;
    const auto deg = [cx, cy](QPoint q) { return std::atan2(cy - q.y(), q.x() - cx) * 180 / M_PI; };
    const double start = deg(from);
    double span = std::fmod(deg(to) - start + 720.0, 360.0);
    if (span <= 0) span = 360;  // coinciding rays trace the whole ellipse
    p_.drawArc(outline_rect(b), int(std::lround(start * 16)), int(std::lround(span * 16)));
  }

  QPainter& painter() { return p_; }

 private:
  QPainter p_;
  // Held by reference, so the fields and look must outlive the painter; paint_dial keeps it as a
  // local.
  const DialFields& f_;
  const DialLook& look_;
  QPoint centre_;
};

}  // namespace

QString value_text(const DialFields& f) {
  if (!f.ShowValueAsPercent) return QString::number(f.value);
  const int64_t range = int64_t(f.Max) - f.Min;
  // Without a range the share is 0 instead of a division by zero; it is not clamped, so a value
  // outside the range shows beyond 0..100 %.
  const double share = range == 0 ? 0.0 : double(int64_t(f.value) - f.Min) / double(range);
  return fmt(share, QStringLiteral("0%"));
}

void paint_dial(QImage& surface, const DialFields& f, const DialLook& look) {
  // A null image has no pixels to paint on.
  if (surface.isNull()) return;
  DialPainter d(surface, f, look);
  QPainter& p = d.painter();

  // The surface is kept between repaints, so everything is cleared to the back colour first.
  p.fillRect(surface.rect(), d.real(look.BackColor));
  if (!look.background.isNull()) p.drawImage(0, 0, look.background);

  const float fr = frac(f);
  const int16_t lineW = line_width(f.Radius);
  const int32_t r = inner_radius(f);
  // The filled full-circle face below takes its outline from this pen: the border's colour and
  // width with a border, else a 1-pixel line in the face colour.
  if (f.ShowBorder)
    d.pen_ref(f.BorderColor, f.BorderWidth);
  else
    d.pen_ref(f.CircleColor, 1);
  const float c = turn_share(f, fr);
  const int32_t va = value_angle(c);
  const Box box = face_box(f);

  // Face. Lines a turn apart fall on each other, so only the last turn of a loop is drawn.
  if (f.CircleColor != look.BackColor && f.ShowCircle) {
    // Span 360 gives a filled disc; otherwise radial lines fill the sweep from Span down to the
    // value angle with ShowArc (e.g. 270 down to 135), or down to 0 without it.
    if (f.Span == 360) {
      d.fill(f.CircleColor);
      d.ellipse(box);
    } else {
      d.pen_ref(f.CircleColor, lineW);
      const int32_t lo = f.ShowArc ? va : 0;
      const int64_t from = std::min<int64_t>(f.Span, int64_t(lo) + 359);
      for (int64_t a = from; a >= lo; --a) d.radial(r, int32_t(a));
    }
  }

  // At value Min the value angle is 0, so ShowZeroLine draws just the single line at angle 0.
  if (f.ShowArc && (f.value > f.Min || f.ShowZeroLine)) {
    // Fade colours the whole arc by the value's position; Gradient below replaces the pen per line
    // with each angle's own position.
    const uint32_t solid = f.Fade ? FadeColor(f, fade_position(f, c)) : f.StartRGB;
    d.pen(to_qcolor(solid), lineW);
    for (int64_t a = std::max<int64_t>(0, int64_t(va) - 359); a <= va; ++a) {
      if (f.Gradient)
        d.pen(to_qcolor(FadeColor(f, gradient_position(int32_t(a), f.Span))), lineW);
      d.radial(r, int32_t(a));
    }
  }

  if (f.ShowBorder) {
    d.pen_ref(f.BorderColor, f.BorderWidth);
    // A partial border is an arc between the rays at angle 0 and at Span; arc runs
    // counter-clockwise on screen, so the clockwise dial passes Span's point as the start.
    if (f.Span == 360) {
      d.hollow();
      d.ellipse(box);
    } else if (f.Clockwise) {
      d.arc(box, AnglePoint(f, r, f.Span), AnglePoint(f, r, 0));
    } else {
      d.arc(box, AnglePoint(f, r, 0), AnglePoint(f, r, f.Span));
    }
  }

  if (f.TickStyle != 0) {
    d.pen_ref(f.TickColor, f.TickWidth);
    const TickRadii tr = tick_radii(f, r);
    // Styles 2 and 4 are filled, 3 and 5 open; lines do not use the brush.
    if (f.TickStyle == 2 || f.TickStyle == 4)
      d.fill(f.TickColor);
    else
      d.hollow();
    for (const int32_t t : tick_angles(f)) {
      const QPoint at = AnglePoint(f, tr.r1, t);
      switch (f.TickStyle) {
        case 1: p.drawLine(at, AnglePoint(f, tr.r2, t)); break;
        case 2:
        case 3: d.ellipse(tick_box(at, f.TickSize)); break;
        case 4:
        case 5: d.rectangle(tick_box(at, f.TickSize)); break;
        default: break;
      }
    }
  }

  if (f.ShowNeedle) {
    // With the arc hidden and Fade or Gradient on, the needle carries the value's fade colour
    // instead of NeedleColor.
    if (f.ShowArc || !(f.Fade || f.Gradient))
      d.pen_ref(f.NeedleColor, lineW);
    else
      d.pen(to_qcolor(FadeColor(f, fade_position(f, c))), lineW);
    d.radial(r, va);
  }

  if (f.ShowValue) {
    const QString text = value_text(f);
    p.setFont(look.font);
    const QFontMetrics fm = p.fontMetrics();
    // Centres the text on the centre plus its offset: x moves left by half the advance, and y is
    // the baseline, half the line height above centre plus the ascent. Example: advance 40 at
    // XCenter 100 gives x 80. 64-bit sums cannot overflow before trunc_i32 saturates them.
    const int64_t w = fm.horizontalAdvance(text), h = fm.height();
    const int64_t x = int64_t(f.XCenter) + f.TextOffsetX - w / 2;
    const int64_t y = int64_t(f.YCenter) + f.TextOffsetY - h / 2 + fm.ascent();
    const auto at = [](int64_t x, int64_t y) {
      return QPoint(trunc_i32(double(x)), trunc_i32(double(y)));
    };
    // The shadow is drawn first so the text covers it.
    if (f.TextShadow) {
      p.setPen(d.real(f.TextShadowColor));
      p.drawText(at(x + f.TextShadowXOffset, y + f.TextShadowYOffset), text);
    }
    p.setPen(d.real(f.TextColor));
    p.drawText(at(x, y), text);
  }
}

}  // namespace meter
