/*
 * Reads a decimal number with optional sign, fraction and exponent from the start of a text after
 * any blanks, and reports where it ends and whether it fits a finite double. lead_num takes its
 * value; number_text_value accepts it only when it spans the whole text.
 */
#include "core/number_scan.h"

#include <charconv>
#include <cmath>

namespace meter {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

NumberScan scan_number(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  bool neg = false;
  // The sign is taken here and from_chars starts after it, since from_chars rejects a leading '+'.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  const size_t begin = i;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return {};
  size_t end = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const size_t exp_begin = j;
    while (j < s.size() && is_digit(s[j])) ++j;
    if (j > exp_begin) end = j;  // "1e" is the number 1 followed by text
  }
  NumberScan out;
  out.end = end;
  double v = 0;
  const auto r = std::from_chars(s.data() + begin, s.data() + end, v);
  if (r.ec != std::errc() || !std::isfinite(v)) {
    out.fits = false;
    return out;
  }
  out.value = neg ? -v : v;
  return out;
}

double lead_num(const QString& text) { return scan_number(text.toStdString()).value; }

std::optional<double> number_text_value(std::string_view s) {
  const NumberScan n = scan_number(s);
  // Any trailing text, even a blank, rejects the whole: "12 " fails while " 12" passes.
  if (!n || !n.fits || n.end != s.size()) return std::nullopt;
  return n.value;
}

bool is_number_text(const QString& text) { return number_text_value(text.toStdString()).has_value(); }

}  // namespace meter
