/*
 * Accepts a number text only as a whole: optional leading blanks and sign, digits with an optional
 * fraction and at least one digit, an optional exponent that must have digits, and nothing after.
 * from_chars then converts the part after the sign, and the sign is applied to the result.
 */
#include "widgets/grid/number_text.h"

#include <charconv>
#include <cmath>

namespace meter {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<double> number_text_value(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  const size_t begin = i;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t exp_begin = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == exp_begin) return std::nullopt;
  }
  // Trailing blanks fail, as do "." and "1e"; " -1.5e3" gives -1500.
  if (i != s.size()) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(s.data() + begin, s.data() + s.size(), v);
  // A text whose value overflows, such as 1e999, gives nothing.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return neg ? -v : v;
}

bool is_number_text(const QString& text) {
  return number_text_value(text.toStdString()).has_value();
}

}  // namespace meter
