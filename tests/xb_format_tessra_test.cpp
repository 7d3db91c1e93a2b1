// tessra's harmonics per phase: bases, sheets, and the redraw from the sheet in front.
#include <gtest/gtest.h>

#include <map>

#include "models/tessra/xb_format_tessra.h"
#include "tests/support/qstring_print.h"

using namespace meter;

namespace {
// A successful TxResult that holds the given values and leaves its third member empty.
TxResult ok(std::vector<double> v) { return TxResult{true, std::move(v), {}}; }
}  // namespace

TEST(TessraXb, BasesOfEachPhase) {
  const XbModel& m = xb_tessra();
  ASSERT_EQ(m.phases.size(), 3u);
  struct Case {
    // The cases show each phase's reads: values = standard + 2 (an int32 takes 2 registers), volt
    // = values + 16, curr = volt + 100. Standard steps by 256 per phase and coefs by 2048.
    int32_t standard, values, volt, curr, coefs, zeros, volt_samples, curr_samples;
  } cases[] = {{768, 770, 786, 886, 1536, 1540, 1542, 2542},
               {1024, 1026, 1042, 1142, 3584, 3588, 3590, 4590},
               {1280, 1282, 1298, 1398, 5632, 5636, 5638, 6638}};
  for (int p = 0; p < 3; ++p) {
    const XbRegs r = xb_regs(m, p);
    const Case& c = cases[p];
    EXPECT_EQ(r.standard, (XbRead{c.standard, tp_int32, 2}));
    EXPECT_EQ(r.values, (XbRead{c.values, tp_float, 16}));
    EXPECT_EQ(r.volt, (XbRead{c.volt, tp_float, 100}));
    EXPECT_EQ(r.curr, (XbRead{c.curr, tp_float, 100}));
    EXPECT_EQ(r.coefs, (XbRead{c.coefs, tp_float, 4}));
    EXPECT_EQ(r.zeros, (XbRead{c.zeros, tp_int16, 2}));
    EXPECT_EQ(c.coefs, 1536 + 2048 * p);
    // Channel 0, block 0 starts at the voltage samples.
    EXPECT_EQ(xb_sample_read(m, p, 0, 0), (XbRead{c.volt_samples, tp_int16, 100}));
    // Channel 1, block 9 starts 9 × 100 = 900 registers into the current samples.
    EXPECT_EQ(xb_sample_read(m, p, 1, 9), (XbRead{c.curr_samples + 900, tp_int16, 100}));
  }
  const XbProgress& g = m.progress;
  // The progress steps of one phase add up to 32.
  EXPECT_EQ(g.values + g.volt + g.curr + 2 * xb_blocks(m) * g.block, 32);
}

TEST(TessraXb, SheetsTitlesAndColours) {
  const XbModel& m = xb_tessra();
  EXPECT_EQ(m.phases[1].sheet, "B相谐波、波形");
  std::map<std::pair<int, int>, QString> tpl;
  // xb_template takes a phase index from 0, so 2 is phase C, while xb_phase_title and
  // xb_phase_color take 1 for A.
  for (const CellWrite& c : xb_template(m, 2)) tpl[{c.row, c.col}] = c.text;
  EXPECT_EQ(tpl.at({2, 1}), "C相电压谐波");
  EXPECT_EQ(tpl.at({12, 1}), "C相电流谐波");
  EXPECT_EQ(tpl.at({2, 2}), "THDu：");
  EXPECT_EQ(tpl.at({12, 2}), "THDi：");
  EXPECT_EQ(xb_phase_title(1), "A相50次谐波数据");
  EXPECT_EQ(xb_phase_title(2), "B相50次谐波数据");
  EXPECT_EQ(xb_phase_color(1), 0x0000C8FAu);  // RGB(250,200,0)
  EXPECT_EQ(xb_phase_color(2), 0x0000FF00u);
  EXPECT_EQ(xb_phase_color(3), 0x000000FFu);
  // Numbers outside 1–3 give 0, so there is no colour.
  EXPECT_FALSE(xb_phase_color(0));
  EXPECT_FALSE(xb_phase_color(4));
}

TEST(TessraXb, RedrawReadsWhatTheFetchWrote) {
  const XbModel& m = xb_tessra();
  std::map<std::pair<int, int>, QString> sheet;
  auto put = [&](const std::vector<CellWrite>& cells) {
    for (const CellWrite& c : cells) sheet[{c.row, c.col}] = c.text;
  };
  // Harmonics 0.1·k and −0.37·k; raw samples run from −350 to 343 in steps of 7.
  std::vector<double> volt(50), curr(50), raw(100);
  for (int k = 0; k < 50; ++k) volt[size_t(k)] = 0.1 * k, curr[size_t(k)] = -0.37 * k;
  for (int j = 0; j < 100; ++j) raw[size_t(j)] = j * 7 - 350;
  const auto h = xb_harmonics(ok(volt), ok(curr));
  ASSERT_TRUE(h);
  put(h->cells);
  std::vector<XbPoint> fetched;
  // Coefficients 0.25 and 0.5, zeros 3 and −3.
  const WaveScale s = wave_scale(ok({0.25, 0.5}), ok({3, -3}));
  // 2 channels × 10 blocks × 100 samples give the 2000 wave points; the bars are 2 × 50 = 100.
  for (int c = 0; c < 2; ++c)
    for (int b = 0; b < 10; ++b) {
      const auto t = xb_samples(m, s, c, b, ok(raw));
      ASSERT_TRUE(t);
      put(t->cells);
      fetched.insert(fetched.end(), t->points.begin(), t->points.end());
    }
  const auto reader = [&](int row, int col) {
    const auto it = sheet.find({row, col});
    return it == sheet.end() ? QString() : it->second;
  };
  // The reader gives empty text for a cell never written, and xb_sheet_points rebuilds every point
  // from the sheet's text alone.
  const XbChartPoints p = xb_sheet_points(m, reader);
  ASSERT_EQ(p.wave.size(), 2000u);
  ASSERT_EQ(p.bars.size(), 100u);
  std::map<std::pair<int, int>, double> want;
  for (const XbPoint& x : fetched) want[{x.series, x.point}] = x.value;
  // Each rebuilt point has to equal the value the fetch reported for that series and point.
  for (const XbPoint& x : p.wave) EXPECT_DOUBLE_EQ(x.value, want.at({x.series, x.point}));
  want.clear();
  for (const XbPoint& x : h->points) want[{x.series, x.point}] = x.value;
  for (const XbPoint& x : p.bars) EXPECT_DOUBLE_EQ(x.value, want.at({x.series, x.point}));

  sheet.clear();
  // Index labels such as "001:   " carry no number after the colon, so each point parses as 0.
  put(xb_index_labels(m));  // a sheet never fetched: every point 0
  for (const XbPoint& x : xb_sheet_points(m, reader).wave) EXPECT_EQ(x.value, 0);
}
