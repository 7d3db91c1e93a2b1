/*
 * Turns the link's read results into grid cell texts and chart points. Each builder first checks
 * through holds that the read succeeded with enough values, and otherwise returns nothing, so
 * callers write nothing from a short or failed read. Harmonic and sample cells carry an index, a
 * colon and the formatted value. The chart point is the number parsed back from that formatted
 * value, so bar and cell show the same rounding. xb_index_labels puts index-only labels on the
 * same positions.
 */
#include "harmonics/xb_format.h"

#include "core/format.h"
#include "core/number_scan.h"

namespace meter {

namespace {

const QString f2 = QStringLiteral("######0.00");
const QString f3 = QStringLiteral("######0.000");
const QString f_sample = QStringLiteral("####0.00");

// A failed read, or one with fewer than n values, counts as not holding.
bool holds(const TxResult& r, size_t n) { return r.ok && r.v.size() >= n; }

// "k:" followed by the value, and the number that text shows.
struct Indexed {
  QString text;
  double shown;
};
// The shown number is parsed from the formatted value, not taken from v, so the chart uses the
// rounded figure the cell displays.
Indexed indexed(int k, const QString& index_pattern, double v, const QString& pattern) {
  const QString value = fmt(v, pattern);
  return {fmt(k, index_pattern) + value, lead_num(value)};
}

}  // namespace

// Six orders a row from column 2, voltage from row 3, current ten rows lower: k=1 voltage is
// (3,2); k=50 current gives row 49/6+3+10 = 21, column 49%6+2 = 3.
CellPos xb_harmonic_cell(int channel, int k) {
  return {(k - 1) / 6 + 3 + 10 * channel, (k - 1) % 6 + 2};
}

// Three samples a row from row 23, voltage in columns 2 to 4, current in 5 to 7: n=1000 voltage
// gives row 999/3+23 = 356, column 2.
CellPos xb_sample_cell(int channel, int n) {
  return {(n - 1) / 3 + 23, (n - 1) % 3 + 2 + 3 * channel};
}

std::optional<CellWrite> xb_standard(const TxResult& r) {
  if (!holds(r, 1)) return std::nullopt;
  return CellWrite{1, 7, r.v[0] == 0 ? QStringLiteral("IEC") : QStringLiteral("CSA")};
}

std::optional<std::vector<CellWrite>> xb_values(const TxResult& r) {
  // Values 3 and 7 are read but not shown; the rest fill rows 2 and 12 at columns 3, 5 and 7.
  if (!holds(r, 8)) return std::nullopt;
  const QString pct = QStringLiteral("%");
  return std::vector<CellWrite>{
      {2, 3, fmt(r.v[0], f2) + pct}, {2, 5, fmt(r.v[1], f2)},  {2, 7, fmt(r.v[2], f2)},
      {12, 3, fmt(r.v[4], f2) + pct}, {12, 5, fmt(r.v[5], f3)}, {12, 7, fmt(r.v[6], f3)},
  };
}

std::optional<XbTexts> xb_harmonics(const TxResult& volt, const TxResult& curr) {
  // Both reads must hold all 50 orders, or neither block is written.
  if (!holds(volt, kHarmonicOrders) || !holds(curr, kHarmonicOrders)) return std::nullopt;
  const QString index = QStringLiteral("00:");
  XbTexts out;
  for (int k = 1; k <= kHarmonicOrders; ++k) {
    for (int c = 0; c < 2; ++c) {
      const Indexed t = indexed(k, index, (c ? curr : volt).v[size_t(k - 1)], f2);
      const CellPos pos = xb_harmonic_cell(c, k);
      out.cells.push_back({pos.row, pos.col, t.text});
      out.points.push_back({c, k - 1, t.shown});
    }
  }
  return out;
}

float WaveScale::value(int channel, int32_t sample) const {
  // Example: coefficient 0.5, zero point 2048 and raw 3048 give 0.5 x 1000 = 500.
  if (raw()) return float(sample);
  return coef[channel] * float(sample - zero[channel]);
}

WaveScale wave_scale(const TxResult& coefs, const TxResult& zeros) {
  WaveScale s;
  s.coefs_ok = holds(coefs, 2);
  s.zeros_ok = holds(zeros, 2);
  for (int c = 0; c < 2; ++c) {
    if (s.coefs_ok) s.coef[c] = float(coefs.v[size_t(c)]);
    if (s.zeros_ok) s.zero[c] = int32_t(zeros.v[size_t(c)]);
  }
  return s;
}

std::optional<XbTexts> xb_samples(const XbModel& m, const WaveScale& s, int channel, int b,
                                  const TxResult& r) {
  // A short block yields nothing as a whole; the caller then asks whether to retry.
  if (!holds(r, size_t(m.block))) return std::nullopt;
  const QString index = QStringLiteral("000:");
  XbTexts out;
  for (int j = 0; j < m.block; ++j) {
    // Samples are numbered from 1 across blocks: block 100, b=3, j=0 gives n = 301.
    const int n = m.block * b + j + 1;
    const Indexed t = indexed(n, index, s.value(channel, int32_t(r.v[size_t(j)])), f_sample);
    const CellPos pos = xb_sample_cell(channel, n);
    out.cells.push_back({pos.row, pos.col, t.text});
    out.points.push_back({channel, n - 1, t.shown});
  }
  return out;
}

std::vector<CellWrite> xb_index_labels(const XbModel& m) {
  std::vector<CellWrite> out;
  const QString order = QStringLiteral("00:   ");
  for (int k = 1; k <= kHarmonicOrders; ++k)
    for (int c = 0; c < 2; ++c) {
      const CellPos pos = xb_harmonic_cell(c, k);
      out.push_back({pos.row, pos.col, fmt(k, order)});
    }
  const QString sample = QStringLiteral("000:   ");
  for (int n = 1; n <= m.samples; ++n)
    for (int c = 0; c < 2; ++c) {
      const CellPos pos = xb_sample_cell(c, n);
      out.push_back({pos.row, pos.col, fmt(n, sample)});
    }
  return out;
}

// Everything after the first colon is parsed; a text without a colon gives 0.
double xb_value_part(const QString& cell) {
  const qsizetype colon = cell.indexOf(u':');
  return colon < 0 ? 0 : lead_num(cell.mid(colon + 1));
}

}  // namespace meter
