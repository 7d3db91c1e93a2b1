/*
 * Turns the stored dial fields into angles, radii, pixel positions, tick places and colours for
 * the painter. Each routine reads only the fields it needs and keeps no state between calls. Sums
 * and ratios are taken in 64-bit or double arithmetic and brought back to 32 bits through
 * round_even, trunc_i32 or saturate, so any stored field value gives a defined result. The painter
 * chains them: frac gives the range share, turn_share turns it into c, value_angle into a whole
 * angle and AnglePoint into a pixel, while FadeColor and BlendColor colour positions that
 * fade_position and gradient_position derive.
 */
#include "widgets/dial/dial_math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/rounding.h"

namespace meter::dial {

namespace {

// Bounds as doubles, so std::clamp can bring a double into the int32 range before any integer
// conversion.
constexpr double kI32Min = std::numeric_limits<int32_t>::min();
constexpr double kI32Max = std::numeric_limits<int32_t>::max();

// Below this step ticks lie less than half a degree apart, so every whole angle gets one.
constexpr float kDenseStep = 0.25f;
// Up to here a float sum of such steps still moves on by less than half a degree.
constexpr float kDenseLast = 2097152.0f;
// A stored Span far beyond a turn makes the loop long; its ticks only repeat places.
constexpr int kMaxTickSteps = 1 << 16;

}  // namespace

int32_t round_even(double v) {
  if (std::isnan(v)) return 0;
  // Clamped first, so round32 only sees in-range values; 2.5 gives 2 and 3.5 gives 4 under halves
  // to even.
  return *round32(std::clamp(v, kI32Min, kI32Max));
}

int32_t trunc_i32(double v) {
  if (std::isnan(v)) return 0;
  return int32_t(std::clamp(std::trunc(v), kI32Min, kI32Max));
}

float frac(const DialFields& f) {
  // Widened to 64 bits: Min -2147483648 and Max 2147483647 give a range of 4294967295, which int32
  // cannot hold. Example: Min 0, Max 200 and value 50 give 0.25; value 250 gives 1.25, clamped to
  // 1.
  const int64_t range = int64_t(f.Max) - f.Min;
  if (range < 1) return 0;
  const double x = double(int64_t(f.value) - f.Min) / double(range);
  return float(std::clamp(x, 0.0, 1.0));
}

int16_t line_width(int32_t Radius) {
  // Example: Radius 100 gives 100 / 48 + 2 = 4 and Radius 17 gives 2; the int16 cap only matters
  // for huge radii.
  if (Radius <= 16) return 1;
  return int16_t(std::min<int32_t>(Radius / 48 + 2, std::numeric_limits<int16_t>::max()));
}

int32_t inner_radius(const DialFields& f) {
  if (!f.ShowBorder) return f.Radius;
  // Half the border width, rounded up by the integer division: BorderWidth 5 gives (5 + 1) / 2 =
  // 3, so Radius 100 leaves 97.
  return saturate<int32_t>(int64_t(f.Radius) - (int64_t(f.BorderWidth) + 1) / 2);
}

float turn_share(const DialFields& f, float frac) {
  // Example: Span 270 and frac 0.5 give 0.375 of a turn, which value_angle makes 135 degrees.
  if (f.Span == 360) return frac;
  return float(double(f.Span) / 360.0 * frac);
}

int32_t value_angle(float c) { return round_even(double(c * 360.0f)); }

QPoint AnglePoint(const DialFields& f, int32_t r, int32_t a) {
  // Clockwise adds the angle to the offset; counter-clockwise starts from 360 minus the offset and
  // mirrors x below. Example: OffsetAngle 228 plus a 135 clockwise gives 363, which becomes 3.
  int64_t phi = f.Clockwise ? int64_t(f.OffsetAngle) + a : 360 - int64_t(f.OffsetAngle) + a;
  phi %= 360;  // sign of phi, as the integer remainder
  const double t = double(phi) * (3.14159 / 180);
  const float cs = float(std::cos(t));
  const float sn = float(std::sin(t));
  // Sine gives the horizontal and cosine the vertical distance, so angle 0 points straight up and
  // y grows downwards as on screen; at phi 90 and r 100 a clockwise point lies 100 pixels right of
  // the centre.
  const double dx = double(sn) * r;
  const double x = f.Clockwise ? f.XCenter + dx : f.XCenter - dx;
  const double y = f.YCenter - double(cs) * r;
  return QPoint(trunc_i32(x), trunc_i32(y));
}

uint32_t BlendColor(float x, uint32_t c1, uint32_t c2) {
  // Between the ends each byte is (1 - x) of c2's plus x of c1's: x 0.25, a c2 byte of 0 and a c1
  // byte of 200 give 50.
  if (std::isnan(x) || x <= 0) return c2;
  if (x >= 1) return c1;
  const auto channel = [x, c1, c2](int shift) {
    const double lo = (c2 >> shift) & 0xFFu;
    const double hi = (c1 >> shift) & 0xFFu;
    return uint32_t(round_even((1.0 - double(x)) * lo + hi * double(x)));
  };
  // The top byte stays 0, as the 0x00BBGGRR form needs.
  return channel(0) + 256u * channel(8) + 65536u * channel(16);
}

uint32_t FadeColor(const DialFields& f, float x) {
  if (std::isnan(x)) x = 0;
  if (f.Tricolor) {
    // Tricolor splits the range at its half: x 0.25 becomes 0.5 between start and middle, and x
    // 0.75 becomes 0.5 between middle and end.
    if (x < 0.5f) return BlendColor(float(double(x) * 100 / 50), f.MidRGB, f.StartRGB);
    return BlendColor(float((double(x) * 100 - 50) / 50), f.EndRGB, f.MidRGB);
  }
  return BlendColor(x, f.EndRGB, f.StartRGB);
}

float fade_position(const DialFields& f, float c) {
  if (f.Span == 0) return 0;
  // 360 / Span undoes turn_share: Span 270 and c 0.375 give 0.5 again.
  return float(360.0 / f.Span * c);
}

float gradient_position(int32_t a, int32_t Span) {
  if (Span == 0) return 0;
  // Example: angle 135 of Span 270 gives 0.5.
  return float(double(a) / Span);
}

TickRadii tick_radii(const DialFields& f, int32_t r) {
  // Example: TickSize 10 at r 97 gives inside 92 and outside 102. A TickPosition outside 0..2
  // leaves both radii at 0.
  const double half = f.TickSize / 2.0;
  const int32_t inside = round_even(r - half);
  const int32_t outside = round_even(r + half);
  TickRadii t;
  if (f.TickStyle == 1) {
    switch (f.TickPosition) {
      case 0: t = {r, saturate<int32_t>(int64_t(r) - f.TickSize)}; break;
      case 1: t = {r, saturate<int32_t>(int64_t(r) + f.TickSize)}; break;
      case 2: t = {inside, outside}; break;
      default: break;
    }
  } else {
    switch (f.TickPosition) {
      case 0: t.r1 = inside; break;
      case 1: t.r1 = outside; break;
      case 2: t.r1 = r; break;
      default: break;
    }
  }
  return t;
}

std::vector<int32_t> tick_angles(const DialFields& f) {
  std::vector<int32_t> out;
  const int64_t range = int64_t(f.Max) - f.Min;
  if (range == 0) return out;
  // On a full circle 360 is the same place as 0, so the ticks end at 359.
  const float last = f.Span == 360 ? 359.0f : float(f.Span);
  // Step in dial degrees: TickFrequency 10 over a range of 150 with Span 270 gives 18, so ticks
  // fall at 0, 18, ... 270. A negative range or Span gives a negative step, counted down to last.
  const float step = float(double(f.TickFrequency) / double(range) * f.Span);
  if (std::isnan(step) || step == 0) return out;  // a step of 0 would never reach last

  // A tick at a place already drawn draws the same shape again, so each place is kept once.
  std::array<bool, 360> seen{};
  const auto add = [&](int32_t t) {
    // Angles are reduced to 0..359 even when negative, so 370 and 10 share one slot.
    bool& s = seen[size_t((int64_t(t) % 360 + 360) % 360)];
    if (!s) {
      s = true;
      out.push_back(t);
    }
    // Once all 360 places hold a tick no later one can add anything, so false ends the caller's
    // loop.
    return out.size() < seen.size();
  };
  const bool up = step > 0;
  const auto inside = [&](float s) { return up ? s <= last : s >= last; };

  // Steps under a quarter degree would round to each whole angle anyway, so every degree from 0 to
  // last is taken directly instead of summing steps.
  if (up && step < kDenseStep && last < kDenseLast) {
    for (int32_t t = 0; inside(float(t)); ++t)
      if (!add(t)) break;
    return out;
  }
  float s = 0;
  for (int n = 0; n < kMaxTickSteps && inside(s); ++n) {
    // Adding 0.5 before truncating rounds a positive position to the nearest degree: 17.6 gives
    // 18.
    if (!add(trunc_i32(double(s) + 0.5))) break;
    const float next = s + step;
    // A step too small to change s at its size would repeat the same place forever.
    if (next == s) break;
    s = next;
  }
  return out;
}

Box face_box(const DialFields& f) {
  // Example: centre (100, 99) and Radius 97 give left 3, top 2, right 198, bottom 197; the extra 1
  // takes in the pixel at centre plus Radius, as right and bottom are excluded.
  const int64_t x = f.XCenter, y = f.YCenter, r = f.Radius;
  return {saturate<int32_t>(x - r), saturate<int32_t>(y - r), saturate<int32_t>(x + r + 1),
          saturate<int32_t>(y + r + 1)};
}

Box tick_box(QPoint p, int16_t TickSize) {
  const double half = TickSize / 2.0;
  // Each edge is rounded to the nearest pixel: point (50, 50) with TickSize 6 gives 47 to 53.
  return {trunc_i32(p.x() - half + 0.5), trunc_i32(p.y() - half + 0.5),
          trunc_i32(p.x() + half + 0.5), trunc_i32(p.y() + half + 0.5)};
}

}  // namespace meter::dial
