// The three-phase settings map: rows 12 to 59, three alarm rows, start state and presets.
#include <gtest/gtest.h>

#include <map>

#include "models/tessra/settings_map_tessra.h"
#include "settings/setting_value.h"

using namespace meter;

namespace {

const SettingsMap& tessra = tessra_settings_map();

// Rows of the three-phase window: alarm rows 0 to 2 and parameter rows 12 to 59. Rows 3 to 11 do
// not exist.
std::vector<int> existing_rows() {
  std::vector<int> rows{0, 1, 2};
  for (int r = 12; r <= 59; ++r) rows.push_back(r);
  return rows;
}

}  // namespace

TEST(TessraSettings, Rows) {
  ASSERT_EQ(tessra.alarms.size(), 3u);
  const char* captions[] = {"电压报警", "电流报警", "功率报警"};
  for (int i = 0; i < 3; ++i) {
    // Alarm rows start at register 156, six apart.
    EXPECT_EQ(tessra.alarms[i].reg, 156 + 6 * i);
    EXPECT_EQ(tessra.alarms[i].caption, captions[i]);
  }
  ASSERT_EQ(tessra.params.size(), 48u);  // with the 3 alarm rows the read counts 51
  for (size_t k = 0; k < tessra.params.size(); ++k) EXPECT_EQ(tessra.params[k].row, int(12 + k));
  EXPECT_EQ(tessra.param(53)->reg, 146);
  EXPECT_EQ(tessra.param(54)->reg, 154);
  EXPECT_EQ(tessra.param(59)->reg, 182);
  // Only row 46 is hidden, and it still has register 132.
  for (const ParamRow& p : tessra.params) EXPECT_EQ(p.hidden, p.row == 46) << p.row;
  EXPECT_EQ(tessra.param(46)->reg, 132);
  EXPECT_EQ(tessra.id_suffix, "  ");
  // id_text appends the map's two-space suffix to the six text bytes. Without a reply the text is
  // two spaces.
  EXPECT_EQ(id_text(QByteArray("\x01\x03\x06" "TS-300\0\0", 11), tessra.id_suffix), "TS-300  ");
  EXPECT_EQ(id_text(std::nullopt, tessra.id_suffix), "  ");
}

TEST(TessraSettings, ReadsListsAndEditFieldsOnlyAndStopsAtARefusal) {
  EXPECT_TRUE(tessra.reads(RowKind::list));
  EXPECT_TRUE(tessra.reads(RowKind::real));
  EXPECT_TRUE(tessra.reads(RowKind::integer));
  EXPECT_FALSE(tessra.reads(RowKind::math_item));
  EXPECT_FALSE(tessra.reads(RowKind::list16));
  // A refused value ends tessra's whole read, unlike velmar's.
  EXPECT_TRUE(tessra.refusal_ends_read);
  // Code 7 has no entry on the range list, so the read is refused. refusal_text then names the row
  // label and the value read.
  const BoxRead range = read_param(*tessra.param(47), put_long(7));
  EXPECT_EQ(range.act, BoxRead::Act::refuse);
  EXPECT_EQ(refusal_text(row_label(tessra.param(47)->caption), range.value), "电流量程：读到的数值 7 无效");
}

TEST(TessraSettings, MathItemIsAPlainList) {
  // The math row is a plain list here. Reading 16 selects the entry "16(总平均功率)", and writing it
  // back sends 16.
  const ParamRow& math = *tessra.param(36);
  EXPECT_EQ(math.kind, RowKind::list);
  const BoxRead r = read_param(math, put_long(16));
  EXPECT_EQ(r.act, BoxRead::Act::select);
  EXPECT_EQ(math.entries[r.index], "16(总平均功率)");
  const RowWrites w = param_writes(tessra.rules, math, {r.index, math.entries[r.index], std::nullopt});
  EXPECT_EQ(w.writes[0].value, 16);
}

TEST(TessraSettings, StartStateAndPresets) {
  for (int r : existing_rows()) {
    // Row 46 is hidden and starts clear, yet the first preset checks it. The third preset checks
    // every existing row but none of rows 3 to 11.
    EXPECT_EQ(tessra.starts_checked(r), r >= 12 && r <= 53 && r != 46) << r;
    EXPECT_EQ(tessra.presets[0].checks(r), r >= 12 && r <= 53) << r;  // the hidden row 46 too
    EXPECT_FALSE(tessra.presets[1].checks(r)) << r;
    EXPECT_TRUE(tessra.presets[2].checks(r)) << r;
  }
  for (int r = 3; r <= 11; ++r) EXPECT_FALSE(tessra.presets[2].checks(r)) << r;

  struct Start {
    int row;
    int index;
    const char* text;
  } starts[] = {{12, 0, "关"},  {14, -1, ""},  {36, 0, "0(效率)"}, {39, -1, "1"},
                {41, -1, "1"}, {42, 0, "记满停止"}, {43, -1, "1"}, {53, -1, "1"},
                {54, -1, "关"}, {55, -1, ""},  {58, -1, "关"},   {59, -1, ""}};
  for (const auto& s : starts) {
    const BoxStart b = start_box(*tessra.param(s.row));
    EXPECT_EQ(b.index, s.index) << s.row;
    EXPECT_EQ(b.text, s.text) << s.row;
  }
}

// "设置" straight after opening, with the start selection.
TEST(TessraSettings, StartStateWritesItsValues) {
  std::map<int, double> sent;
  for (const ParamRow& p : tessra.params) {
    // Only the 41 rows that start checked are written: 12 to 53 without 46.
    if (!tessra.starts_checked(p.row)) continue;
    const BoxStart s = start_box(p);
    const RowWrites w = param_writes(tessra.rules, p, {s.index, s.text, std::nullopt});
    ASSERT_TRUE(w.ok()) << p.row;
    sent[p.row] = w.writes[0].value;
  }
  EXPECT_EQ(sent.size(), 41u);
  EXPECT_EQ(sent.count(46), 0u);
  // Rows 43 to 53 start at index -1 and write -1. Rows 39 and 41, also at -1 with the text "1",
  // write 1.
  for (int r = 43; r <= 53; ++r) {
    if (r == 46) continue;
    EXPECT_EQ(sent[r], -1) << r;
  }
  EXPECT_EQ(sent[39], 1);
  EXPECT_EQ(sent[41], 1);
  // Empty fields and first list entries write 0.
  for (int r : {14, 25, 27, 30}) EXPECT_EQ(sent[r], 0) << r;
  for (int r : {12, 13, 26, 31, 36, 38, 40, 42}) EXPECT_EQ(sent[r], 0) << r;
}
