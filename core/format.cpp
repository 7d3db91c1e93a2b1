/*
 * Turns a value into text by a number pattern, and a date-time into text by a date pattern. fmt
 * rounds the value to a single and reads its 7 significant digits into a Decimal. round_to then
 * cuts those digits to the pattern's decimals, carrying as needed, and fmt trims and pads them to
 * the pattern's '0' and '#' counts and puts back the text around the number. fmt_date copies the
 * pattern, replacing each date or time token.
 */
#include "core/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace meter {

namespace {

// A decimal number as digits and the power of ten of its first digit: d0.d1d2... x 10^exp10.
struct Decimal {
  bool neg = false;
  std::string digits;  // no leading zeros unless the value is zero ("0")
  int exp10 = 0;
};

// The value a single holds, written with 7 significant digits.
Decimal to_single_decimal(double v) {
  char buf[32];
  // %.6e gives one digit before the point and six after, so 12.5 becomes 1.250000e+01: digits
  // 1250000, exp10 1.
  std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(static_cast<float>(v)));
  Decimal d;
  const char* p = buf;
  if (*p == '-') {
    d.neg = true;
    ++p;
  }
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  if (*p == 'e') d.exp10 = std::atoi(p + 1);
  return d;
}

// Digits of the integer part and of `places` decimals, rounded half away from zero.
void round_to(const Decimal& d, int places, std::string& int_part, std::string& frac_part) {
  // All digits from 10^(max(exp10,0)) down to 10^-places.
  const int top = std::max(d.exp10, 0);
  std::string all;
  for (int pos = top; pos >= -places; --pos) {
    const int idx = d.exp10 - pos;
    all += (idx >= 0 && idx < static_cast<int>(d.digits.size())) ? d.digits[idx] : '0';
  }
  const int next_idx = d.exp10 + places + 1;  // digit at 10^-(places+1)
  // Only the first dropped digit decides, on the magnitude, so halves go away from zero for either
  // sign; 0.0456 to 2 places gives "004" and, looking at the 5, rounds up to "005".
  const bool up = next_idx >= 0 && next_idx < static_cast<int>(d.digits.size()) &&
                  d.digits[next_idx] >= '5';
  if (up) {
    int i = static_cast<int>(all.size()) - 1;
    // The carry turns trailing 9s into 0s and, past the first digit, prepends a 1: 9.96 to 1 place
    // goes from "99" to "100", read as 10.0.
    for (; i >= 0 && all[i] == '9'; --i) all[i] = '0';
    if (i >= 0)
      ++all[i];
    else
      all.insert(all.begin(), '1');
  }
  const size_t int_len = all.size() - places;
  int_part = all.substr(0, int_len);
  frac_part = all.substr(int_len);
  // An integer part of zero becomes empty here; fmt pads it back to the pattern's count of '0'.
  const size_t nz = int_part.find_first_not_of('0');
  int_part = nz == std::string::npos ? std::string() : int_part.substr(nz);
}

bool is_placeholder(QChar c) { return c == '0' || c == '#' || c == '.'; }

}  // namespace

QString fmt(double v, const QString& pattern) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  const float f = static_cast<float>(v);
  // NaN is tested on the double, infinity after the cast, so a double too large for a single shows
  // as Inf.
  if (std::isinf(f)) return f > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");

  // The first run of placeholders is the number; everything else is copied.
  int start = 0;
  while (start < pattern.size() && !is_placeholder(pattern[start])) ++start;
  int end = start;
  while (end < pattern.size() && is_placeholder(pattern[end])) ++end;
  const QString prefix = pattern.left(start);
  const QString number = pattern.mid(start, end - start);
  const QString suffix = pattern.mid(end);

  const int point = number.indexOf('.');
  const QString int_pat = point < 0 ? number : number.left(point);
  const QString frac_pat = point < 0 ? QString() : number.mid(point + 1);
  const int min_int = static_cast<int>(int_pat.count('0'));
  const int max_frac = static_cast<int>(frac_pat.size());
  const int min_frac = static_cast<int>(frac_pat.count('0'));

  Decimal d = to_single_decimal(v);
  // A '%' outside the number scales by 100 through the exponent: 0.125 with "0%" gives "13%".
  if ((prefix + suffix).contains('%')) d.exp10 += 2;

  std::string ip, fp;
  round_to(d, max_frac, ip, fp);
  while (static_cast<int>(fp.size()) > min_frac && fp.back() == '0') fp.pop_back();
  while (static_cast<int>(ip.size()) < min_int) ip.insert(ip.begin(), '0');

  // A result that rounds to all zeros drops the sign: -0.001 with "0.00" gives "0.00".
  const bool zero = ip.find_first_not_of('0') == std::string::npos &&
                    fp.find_first_not_of('0') == std::string::npos;
  std::string out = (d.neg && !zero) ? "-" : "";
  out += ip;
  // With an empty integer part and no '0' before the point the text starts at the point, as ".5"
  // from "#.#".
  if (!fp.empty()) out += "." + fp;
  return prefix + QString::fromLatin1(out.c_str()) + suffix;
}

QString fmt_date(const QDateTime& t, const QString& pattern) {
  const QDate d = t.date();
  const QTime tm = t.time();
  auto two = [](int n) { return QString::number(n).rightJustified(2, '0'); };
  QString out;
  int i = 0;
  // Tokens match case-sensitively, longer first: YYYY before YY, MM month but mm minute; HH and hh
  // both give the 24-hour hour, and other characters are copied.
  while (i < pattern.size()) {
    const QStringView rest = QStringView(pattern).mid(i);
    if (rest.startsWith(u"YYYY")) {
      out += QString::number(d.year()).rightJustified(4, '0');
      i += 4;
    } else if (rest.startsWith(u"YY")) {
      out += two(d.year() % 100);
      i += 2;
    } else if (rest.startsWith(u"MM")) {
      out += two(d.month());
      i += 2;
    } else if (rest.startsWith(u"DD")) {
      out += two(d.day());
      i += 2;
    } else if (rest.startsWith(u"HH") || rest.startsWith(u"hh")) {
      out += two(tm.hour());
      i += 2;
    } else if (rest.startsWith(u"mm")) {
      out += two(tm.minute());
      i += 2;
    } else if (rest.startsWith(u"ss")) {
      out += two(tm.second());
      i += 2;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

}  // namespace meter
