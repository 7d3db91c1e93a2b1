// Harmonics fetch of velmar and korvin: reads of one fetch, cells, texts and points.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "harmonics/xb_format.h"
#include "harmonics/xb_model.h"
#include "tests/support/qstring_print.h"

using namespace meter;

namespace {

// A successful TxResult that holds the given values and leaves its third member empty.
TxResult ok(std::vector<double> v) { return TxResult{true, std::move(v), {}}; }
// A default-constructed TxResult; the tests expect every formatter to refuse it and write nothing.
const TxResult kFailed;  // `tx_fail`: {0}

// A later write to the same cell replaces the earlier one, so size() counts distinct cells.
std::map<std::pair<int, int>, QString> by_cell(const std::vector<CellWrite>& cells) {
  std::map<std::pair<int, int>, QString> out;
  for (const CellWrite& c : cells) out[{c.row, c.col}] = c.text;
  return out;
}

// Every read of one fetch after the page check, as the wire sees them.
std::vector<XbRead> reads_of(const XbModel& m) {
  // The order for each phase is the six register reads, then every block of channel 0, then every
  // block of channel 1.
  std::vector<XbRead> out;
  for (int p = 0; p < int(m.phases.size()); ++p) {
    const XbRegs r = xb_regs(m, p);
    for (const XbRead& x : {r.standard, r.values, r.volt, r.curr, r.coefs, r.zeros}) out.push_back(x);
    for (int c = 0; c < 2; ++c)
      for (int b = 0; b < xb_blocks(m); ++b) out.push_back(xb_sample_read(m, p, c, b));
  }
  return out;
}

// The total progress over all phases: 95 for xb_single and 99 for xb_korvin.
int progress_end(const XbModel& m) {
  const XbProgress& g = m.progress;
  return int(m.phases.size()) * (g.values + g.volt + g.curr + 2 * xb_blocks(m) * g.block);
}

}  // namespace

TEST(XbModel, ReadsOfOneFetch) {
  const std::vector<XbRead> v = reads_of(xb_single());
  // One phase: 6 register reads plus 2 channels × 10 blocks.
  ASSERT_EQ(v.size(), 6u + 20);
  const std::vector<XbRead> head{{352, tp_int32, 2},  {354, tp_float, 16}, {370, tp_float, 100},
                                 {470, tp_float, 100}, {608, tp_float, 4},  {612, tp_int16, 2}};
  EXPECT_EQ(std::vector<XbRead>(v.begin(), v.begin() + 6), head);
  // Blocks of 100 registers follow one another from 614, so voltage covers 614–1613 and current
  // covers 1614–2613.
  for (int b = 0; b < 20; ++b) EXPECT_EQ(v[size_t(6 + b)], (XbRead{614 + 100 * b, tp_int16, 100}));
  EXPECT_EQ(progress_end(xb_single()), 95);

  const std::vector<XbRead> k = reads_of(xb_korvin());
  ASSERT_EQ(k.size(), 6u + 64);
  EXPECT_EQ(std::vector<XbRead>(k.begin(), k.begin() + 6), head);
  EXPECT_EQ(k[6], (XbRead{614, tp_int16, 64}));
  // Korvin uses 32 blocks of 64 per channel, so current starts at 614 + 32 × 64 = 2662.
  EXPECT_EQ(k[6 + 32], (XbRead{2662, tp_int16, 64}));
  // The last register is 614 + 64 × 64 − 1 = 4709.
  EXPECT_EQ(k.back().start + k.back().count - 1, 4709);
  EXPECT_EQ(progress_end(xb_korvin()), 99);
}

// A harmonic k of channel ch sits at row 3 + (k − 1)/6 + 10·ch, column 2 + (k − 1)%6; k = 50 gives
// row 11, column 3. Samples go three to a row from row 23, in columns 2–4 for channel 0 and 5–7
// for channel 1; sample 2048 gives row 705, column 3.
TEST(XbFormat, CellPositions) {
  struct Case {
    CellPos got, want;
  } cases[] = {
      {xb_harmonic_cell(0, 1), {3, 2}},    {xb_harmonic_cell(0, 6), {3, 7}},
      {xb_harmonic_cell(0, 7), {4, 2}},    {xb_harmonic_cell(0, 50), {11, 3}},
      {xb_harmonic_cell(1, 1), {13, 2}},   {xb_harmonic_cell(1, 50), {21, 3}},
      {xb_sample_cell(0, 1), {23, 2}},     {xb_sample_cell(1, 1), {23, 5}},
      {xb_sample_cell(1, 3), {23, 7}},     {xb_sample_cell(0, 1000), {356, 2}},
      {xb_sample_cell(1, 1000), {356, 5}}, {xb_sample_cell(0, 2048), {705, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.row, c.want.row);
    EXPECT_EQ(c.got.col, c.want.col);
  }
}

TEST(XbFormat, StandardAndTheEightValues) {
  // 0 gives "IEC" and any other value, negatives included, gives "CSA", always in cell (1,7).
  EXPECT_EQ(xb_standard(ok({0})), (CellWrite{1, 7, "IEC"}));
  EXPECT_EQ(xb_standard(ok({5})), (CellWrite{1, 7, "CSA"}));
  EXPECT_EQ(xb_standard(ok({-1})), (CellWrite{1, 7, "CSA"}));
  EXPECT_FALSE(xb_standard(kFailed));  // a failed read is no "IEC"

  // Of the eight values, indices 3 and 7 are not written. THDu and THDi get two decimals and a
  // "%", the voltages two decimals and the currents three: 4.9996 gives "5.000".
  const auto v = xb_values(ok({3.456, 229.994, 230.005, 99, 12.5, 4.9996, 5.0004, 99}));
  ASSERT_TRUE(v);
  const auto cells = by_cell(*v);
  EXPECT_EQ(cells.size(), 6u);
  EXPECT_EQ(cells.at({2, 3}), "3.46%");
  EXPECT_EQ(cells.at({2, 5}), "229.99");
  EXPECT_EQ(cells.at({2, 7}), "230.01");
  EXPECT_EQ(cells.at({12, 3}), "12.50%");
  EXPECT_EQ(cells.at({12, 5}), "5.000");
  EXPECT_EQ(cells.at({12, 7}), "5.000");
  EXPECT_FALSE(xb_values(kFailed));  // no THDu of 0.00% from the failure's single 0
}

TEST(XbFormat, HarmonicBlocksAndBars) {
  std::vector<double> volt(50, 0.5), curr(50, 1.0);
  volt[0] = 1.234;
  volt[49] = -0.005;
  curr[0] = std::nan("");
  const auto h = xb_harmonics(ok(volt), ok(curr));
  ASSERT_TRUE(h);
  const auto cells = by_cell(h->cells);
  EXPECT_EQ(cells.size(), 100u);
  // The index is shown with two digits, then a colon and the value with two decimals; −0.005 gives
  // "−0.01".
  EXPECT_EQ(cells.at({3, 2}), "01:1.23");
  EXPECT_EQ(cells.at({11, 3}), "50:-0.01");
  EXPECT_EQ(cells.at({13, 2}), "01:NaN");
  EXPECT_EQ(cells.at({21, 3}), "50:1.00");
  std::map<std::pair<int, int>, double> points;
  for (const XbPoint& p : h->points) points[{p.series, p.point}] = p.value;
  EXPECT_EQ(points.size(), 100u);
  EXPECT_DOUBLE_EQ(points.at({0, 0}), 1.23);  // the number shown in (3,2)
  EXPECT_DOUBLE_EQ(points.at({0, 49}), -0.01);
  // A NaN is shown as "NaN" but its bar is 0.
  EXPECT_DOUBLE_EQ(points.at({1, 0}), 0);
  EXPECT_DOUBLE_EQ(points.at({0, 0}), xb_value_part(cells.at({3, 2})));

  // A failed read on either side, or 49 values instead of 50, gives nothing.
  EXPECT_FALSE(xb_harmonics(ok(volt), kFailed));
  EXPECT_FALSE(xb_harmonics(kFailed, ok(curr)));
  EXPECT_FALSE(xb_harmonics(ok(volt), ok(std::vector<double>(49, 1))));
}

TEST(XbFormat, SamplesScaledOrRaw) {
  const XbModel& m = xb_single();
  std::vector<double> raw(100, 0);
  raw[0] = -812;
  raw[99] = 2048;
  struct Case {
    TxResult coefs, zeros;
    bool raw;
    const char* first;  // voltage sample 901
    const char* last;   // voltage sample 1000
  } cases[] = {
      {ok({0.5, 0.01}), ok({-12, 48}), false, "901:-400.00", "1000:1030.00"},
      {kFailed, ok({-12, 48}), true, "901:-812.00", "1000:2048.00"},
      {ok({0.5, 0.01}), kFailed, true, "901:-812.00", "1000:2048.00"},
  };
  for (const auto& c : cases) {
    const WaveScale s = wave_scale(c.coefs, c.zeros);
    EXPECT_EQ(s.raw(), c.raw);
    // Block 9 of channel 0 holds samples 901–1000, in rows 323–356.
    const auto t = xb_samples(m, s, 0, 9, ok(raw));
    ASSERT_TRUE(t);
    const auto cells = by_cell(t->cells);
    EXPECT_EQ(cells.size(), 100u);
    EXPECT_EQ(cells.at({323, 2}), c.first);
    EXPECT_EQ(cells.at({356, 2}), c.last);
    // Point indices count from 0, so sample 901 is point 900.
    EXPECT_EQ(t->points.front().point, 900);
    EXPECT_DOUBLE_EQ(t->points.front().value, xb_value_part(c.first));
  }
  const WaveScale s = wave_scale(ok({0.5, 0.01}), ok({-12, 48}));
  const auto current = xb_samples(m, s, 1, 0, ok(raw));
  ASSERT_TRUE(current);
  EXPECT_EQ(current->cells.front(), (CellWrite{23, 5, "001:-8.60"}));  // 0.01 x (-812 - 48)
  EXPECT_EQ(current->points.front().series, 1);
  EXPECT_FALSE(xb_samples(m, s, 0, 0, kFailed));
  // A block of 99 samples instead of 100 is refused.
  EXPECT_FALSE(xb_samples(m, s, 0, 0, ok(std::vector<double>(99, 0))));
  // Korvin's blocks hold 64 samples, and block 31 is its last.
  EXPECT_TRUE(xb_samples(xb_korvin(), s, 0, 31, ok(std::vector<double>(64, 0))));
}

TEST(XbFormat, ExtremeSamplesDoNotOverflow) {
  const WaveScale s = wave_scale(ok({1, 1}), ok({-32768, 32767}));
  // 32767 − (−32768) = 65535 does not fit in int16, so the difference has to be taken in a wider
  // type.
  EXPECT_FLOAT_EQ(s.value(0, 32767), 65535);
  EXPECT_FLOAT_EQ(s.value(1, -32768), -65535);
}

TEST(XbFormat, TemplateAndIndexLabels) {
  const auto labels = by_cell(xb_index_labels(xb_single()));
  // 100 harmonic cells plus 2 × 1000 sample cells; korvin has 2 × 2048 sample cells.
  EXPECT_EQ(labels.size(), 100u + 2000);
  EXPECT_EQ(labels.at({3, 2}), "01:   ");
  EXPECT_EQ(labels.at({21, 3}), "50:   ");
  EXPECT_EQ(labels.at({23, 5}), "001:   ");
  EXPECT_EQ(labels.at({356, 2}), "1000:   ");
  const auto korvin = by_cell(xb_index_labels(xb_korvin()));
  EXPECT_EQ(korvin.size(), 100u + 4096);
  EXPECT_EQ(korvin.at({705, 6}), "2048:   ");

  const auto tpl = by_cell(xb_template(xb_single(), 0));
  // The template for phase 0 writes 11 cells.
  EXPECT_EQ(tpl.size(), 11u);
  EXPECT_EQ(xb_single().phases[0].sheet, "谐波、波形");
  EXPECT_EQ(tpl.at({1, 1}), "1~~50次谐波数据 %   ");
  EXPECT_EQ(tpl.at({2, 1}), "电压谐波");
  EXPECT_EQ(tpl.at({2, 2}), "THDu:");
  EXPECT_EQ(tpl.at({12, 2}), "THDi:");
  EXPECT_EQ(tpl.at({22, 5}), "电流波形数据");
}

TEST(XbFormat, ValuePartAfterTheIndex) {
  const std::pair<const char*, double> cases[] = {
      {"01:1.23", 1.23}, {"1000:-812.00", -812}, {"001:   ", 0}, {"", 0}, {"12.5", 0},
      {"02:NaN", 0},     {"03:x1", 0}};
  for (const auto& [text, v] : cases) EXPECT_DOUBLE_EQ(xb_value_part(text), v) << text;
}
