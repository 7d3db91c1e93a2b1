#pragma once
// Rounding to a whole number with halves to the even neighbour, as every value the windows
// and the link turn into an integer; nothing when NaN, infinite or outside the type's range.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace meter {

template <typename T>
std::optional<T> round_even(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  double r = std::floor(v);
  const double diff = v - r;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r > static_cast<double>(std::numeric_limits<T>::max()))
    return std::nullopt;
  return static_cast<T>(r);
}

inline std::optional<int32_t> round32(double v) { return round_even<int32_t>(v); }
inline std::optional<int16_t> round16(double v) { return round_even<int16_t>(v); }

}  // namespace meter
