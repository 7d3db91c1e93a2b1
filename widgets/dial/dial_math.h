#pragma once
// Geometry and colour maths of the dial, without widgets. Stored settings are read unchecked, so
// every routine here copes with any field values: no division without a range, no NaN colours,
// no loop that cannot end.
#include <QPoint>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "widgets/dial/dial_fields.h"

namespace meter::dial {

// Conversions to integers, halves to even / towards zero; both saturate, NaN gives 0.
int32_t round_even(double v);
int32_t trunc_i32(double v);
// A 64-bit integer brought into T's range.
template <typename T>
T saturate(int64_t v) {
  return T(std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Share of the range, 0 without a range of at least 1; clamped to 0..1 for drawing, since a
// stored `value` may lie outside the range.
float frac(const DialFields& f);
// Pen width of face, value arc and needle.
int16_t line_width(int32_t Radius);
// Radius inside the border.
int32_t inner_radius(const DialFields& f);
// c: the value's share of a full turn.
float turn_share(const DialFields& f, float frac);
// The value angle c times 360 as a whole dial angle.
int32_t value_angle(float c);

// Pixel at distance r from the centre at dial angle a (the shortened pi and the truncation decide
// the odd pixels).
QPoint AnglePoint(const DialFields& f, int32_t r, int32_t a);

// Linear blend: c1 at x >= 1, c2 at x <= 0 (and for NaN).
uint32_t BlendColor(float x, uint32_t c1, uint32_t c2);
// Colour at position x of the range: start colour at 0, end at 1, middle at 0.5 with `Tricolor`.
// NaN gives the start colour.
uint32_t FadeColor(const DialFields& f, float x);
// Position of the value for the solid `Fade` colour (360 / Span times c); 0 for a Span of 0.
float fade_position(const DialFields& f, float c);
// Position of the arc line at dial angle a for `Gradient`; 0 for a Span of 0.
float gradient_position(int32_t a, int32_t Span);

struct TickRadii {
  int32_t r1 = 0;  // line start, or mark centre
  int32_t r2 = 0;  // line end (lines only)
};
TickRadii tick_radii(const DialFields& f, int32_t r);
// Dial angles of the ticks in drawing order, each place on the dial once. None without a range or
// with a step of 0 or NaN; a step too small for the float sum to move on ticks every degree.
std::vector<int32_t> tick_angles(const DialFields& f);

// A drawing box as the platform takes it: right and bottom edges excluded.
struct Box {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Box of the face circle and the border: `Radius` + 1 to the right and below.
Box face_box(const DialFields& f);
// Box of a tick mark centred at p.
Box tick_box(QPoint p, int16_t TickSize);

}  // namespace meter::dial
