#pragma once
// The one number grammar of the programs: leading blanks, sign, digits with at most one point,
// an optional exponent; no NaN, Inf or hex. Read at the start of a text or as a whole text.
#include <QString>
#include <cstddef>
#include <optional>
#include <string_view>

namespace meter {

struct NumberScan {
  size_t end = 0;     // bytes the number takes, blanks before it included (0: no number)
  double value = 0;   // 0 when there is no number or it does not fit
  bool fits = true;   // false: written as a number, but outside the range of a double
  explicit operator bool() const { return end > 0; }
};

NumberScan scan_number(std::string_view utf8);

// The number at the start of a text; 0 when there is none or it does not fit.
double lead_num(const QString& text);
// The value when the whole UTF-8 text is a number that fits, else nothing.
std::optional<double> number_text_value(std::string_view utf8);
bool is_number_text(const QString& text);

}  // namespace meter
