// Values of any bits through the number patterns: a pattern of the programs writes the single's
// value rounded to its places, as digits its shape allows; a pattern of any content never breaks
// the formatter. Date patterns of any content with any time.
#include <fuzzer/FuzzedDataProvider.h>

#include <QRegularExpression>
#include <cmath>
#include <cstring>

#include "core/format.h"
#include "fuzz/fuzz_check.h"

using namespace meter;

namespace {

struct Shape {
  const char* pattern;
  int min_int;    // digits before the point at least
  int min_frac;   // digits after the point: at least
  int max_frac;   // ... and at most
  double scale;   // 100 for a per-cent pattern
  const char* suffix;
};

const Shape shapes[] = {
    {"######0.00", 1, 2, 2, 1, ""},       {"######0.000###", 1, 3, 6, 1, ""},
    {"######0.000", 1, 3, 3, 1, ""},      {"######0.00000", 1, 5, 5, 1, ""},
    {"#########0.0#", 1, 1, 2, 1, ""},    {"####0.00", 1, 2, 2, 1, ""},
    {"#####0.00", 1, 2, 2, 1, ""},        {"##0.##", 1, 0, 2, 1, ""},
    {"00:", 2, 0, 0, 1, ":"},             {"000:", 3, 0, 0, 1, ":"},
    {"##", 0, 0, 0, 1, ""},               {"0%", 1, 0, 0, 100, "%"},
};

void check_shape(double v, const Shape& s) {
  const QString text = fmt(v, QString::fromLatin1(s.pattern));
  const float f = float(v);
  if (std::isnan(v)) {
    FUZZ_CHECK(text == QStringLiteral("NaN"));
    return;
  }
  if (std::isinf(f)) {
    FUZZ_CHECK(text == (f > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf")));
    return;
  }
  FUZZ_CHECK(text.endsWith(QString::fromLatin1(s.suffix)));
  const QString number = text.left(text.size() - qsizetype(std::strlen(s.suffix)));
  static const QRegularExpression shape(QStringLiteral("^(-?)([0-9]*)(?:\\.([0-9]+))?$"));
  const QRegularExpressionMatch m = shape.match(number);
  FUZZ_CHECK(m.hasMatch());
  const qsizetype int_digits = m.capturedLength(2), frac_digits = m.capturedLength(3);
  FUZZ_CHECK(int_digits >= s.min_int && frac_digits >= s.min_frac && frac_digits <= s.max_frac);
  FUZZ_CHECK(int_digits + frac_digits > 0 || (s.min_int == 0 && s.max_frac == 0));  // "##" of 0.3: ""
  FUZZ_CHECK(int_digits <= std::max(s.min_int, 1) || number[m.capturedStart(2)] != u'0');

  // Never "-0": a negative sign only before a number that is not zero.
  const double shown = lead_num(number);
  FUZZ_CHECK(m.capturedLength(1) == 0 || shown != 0);
  // Seven significant digits of the single, then rounded to the places of the pattern.
  const double exact = double(f) * s.scale;
  const double tolerance = 0.5 * std::pow(10.0, -s.max_frac) + 5e-7 * std::fabs(exact);
  FUZZ_CHECK(std::fabs(shown - exact) <= tolerance * (1 + 1e-9));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // A single's bits as the meter sends them, or a double's as the windows compute them.
  double v;
  if (in.ConsumeBool()) {
    const auto bits = in.ConsumeIntegral<uint32_t>();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    v = f;
  } else {
    const auto bits = in.ConsumeIntegral<uint64_t>();
    std::memcpy(&v, &bits, sizeof v);
  }
  check_shape(v, in.PickValueInArray(shapes));
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(in.ConsumeIntegral<int64_t>(), Qt::UTC);
  const QString date_pattern = QString::fromUtf8(in.ConsumeRandomLengthString(32));
  (void)fmt_date(t, date_pattern);
  const std::string pattern = in.ConsumeRemainingBytesAsString();
  (void)fmt(v, QString::fromUtf8(pattern.data(), qsizetype(pattern.size())));
  return 0;
}
