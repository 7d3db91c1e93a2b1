// The one-phase settings map: rows, tags, identity texts, math items, start state and presets.
#include <gtest/gtest.h>

#include <map>

#include "settings/setting_value.h"
#include "settings/settings_map.h"

using namespace meter;

namespace {

const SettingsMap& velmar = velmar_settings_map();

// A missing row is reported as a test failure tagged with its number.
const ParamRow& row(int r) {
  const ParamRow* p = velmar.param(r);
  EXPECT_NE(p, nullptr) << r;
  return *p;
}

// Read reply: slave 01, function 03, byte count 06, the six text bytes, then two zero bytes where
// the CRC would be. id_text takes bytes 3 to 8.
QByteArray id_reply(const char* six) {
  return QByteArray("\x01\x03\x06", 3) + QByteArray(six, 6) + QByteArray(2, '\0');
}

}  // namespace

TEST(SettingsMap, RowsRegistersAndTags) {
  // Alarm rows sit six registers apart from 128, so row 11 is at 194.
  ASSERT_EQ(velmar.alarms.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(velmar.alarms[i].row, i);
    EXPECT_EQ(velmar.alarms[i].reg, 128 + 6 * i);
  }
  EXPECT_EQ(velmar.alarms[0].caption, "电压报警");
  EXPECT_EQ(velmar.alarms[11].caption, "电流总谐波报警");

  // 33 parameter rows, numbered 12 to 44, all below register 256.
  ASSERT_EQ(velmar.params.size(), 33u);
  for (size_t k = 0; k < velmar.params.size(); ++k) {
    EXPECT_EQ(velmar.params[k].row, int(12 + k));
    EXPECT_LT(velmar.params[k].reg, 256);
  }
  EXPECT_EQ(row(12).reg, 64);
  EXPECT_EQ(row(38).reg, 116);
  EXPECT_EQ(row(39).reg, 126);
  EXPECT_EQ(row(40).reg, 200);
  EXPECT_EQ(row(44).reg, 208);
  EXPECT_EQ(row(16).caption, " 外接电流  传感器系数：");
  EXPECT_EQ(row(22).entries.front(), "1(电压波峰系数) ");
  EXPECT_EQ(reg_tag(row(26)), "92");

  // Plain lists tag as "", floats as "1", integers as "2" and math items as "3".
  struct Kind {
    int row;
    const char* tag;
  } kinds[] = {{12, ""}, {13, "1"}, {16, "1"}, {22, "3"}, {25, "2"}, {40, "2"}, {43, ""}};
  for (const auto& k : kinds) EXPECT_EQ(kind_tag(row(k.row).kind), k.tag) << k.row;
}

TEST(SettingsMap, ReadsEveryKindOfTheOnePhaseMap) {
  for (RowKind k : {RowKind::list, RowKind::real, RowKind::integer, RowKind::math_item})
    EXPECT_TRUE(velmar.reads(k));
  EXPECT_FALSE(velmar.reads(RowKind::list16));
  EXPECT_FALSE(velmar.refusal_ends_read);
}

TEST(SettingsMap, IdentityTexts) {
  const auto& blocks = id_blocks();
  EXPECT_EQ(blocks[0].reg, 2);
  EXPECT_EQ(blocks[1].reg, 5);
  EXPECT_EQ(blocks[10].reg, 32);
  EXPECT_EQ(blocks[10].label, "扩展功能8:");

  // With no reply, or a reply too short to hold bytes 3 to 8, the text is two spaces.
  EXPECT_EQ(id_text(id_reply("VM-100"), QString()), "VM-100");
  EXPECT_EQ(id_text(std::nullopt, QString()), "  ");
  EXPECT_EQ(id_text(QByteArray("\x01\x03\x06" "AB", 5), QString()), "  ");  // too short for bytes 3 to 8

  // id_line joins the 11 labels and texts in block order, so an unread block shows two spaces
  // after its label.
  std::array<QString, 11> texts;
  texts.fill(QStringLiteral("  "));
  texts[0] = id_text(id_reply("VM-100"), QString());
  EXPECT_TRUE(id_line(texts).startsWith("仪表型号:VM-100软件版本:  硬件版本:"));
  EXPECT_TRUE(id_line(texts).endsWith("扩展功能8:  "));
}

TEST(SettingsMap, MathItemIsPickedByTheEntrysLeadingNumber) {
  const QStringList& items = row(22).entries;
  struct Case {
    int code;
    int index;  // −1: no entry, the selection stays
  } cases[] = {{7, 2}, {1, 0}, {4, 1}, {13, 8}, {2, -1}, {5, -1}, {6, -1}, {0, -1}, {14, -1}, {-4, -1}};
  // Codes match an entry's leading number, not its position: 4 is entry 1 and 13 is entry 8. Codes
  // 2, 5, 6, 0, 14 and -4 have no entry and leave the selection as it was.
  for (const auto& c : cases) {
    const auto pick = math_item_pick(items, c.code);
    EXPECT_EQ(pick.value_or(-1), c.index) << c.code;
  }
}

TEST(SettingsMap, StartState) {
  // Alarm rows 0 to 11 and rows 39 to 44 start clear.
  for (int r = 0; r <= 44; ++r) EXPECT_EQ(velmar.starts_checked(r), r >= 12 && r <= 38) << r;

  struct Start {
    int row;
    int index;
    const char* text;
  } starts[] = {{12, 0, "关"},  {13, -1, ""},        {15, -1, ""},  {16, 0, "三相四线，三元件"},
                {22, 0, "1(电压波峰系数) "}, {25, 0, " 3"}, {27, 0, " 3"}, {42, 0, "高低模式"},
                {43, -1, "关"}, {44, -1, ""},        {40, -1, ""}};
  // Lists start at entry 0 and edit fields start empty. Rows 40, 43 and 44 start at -1; 43 holds
  // the text "关", which matches no entry.
  for (const auto& s : starts) {
    const BoxStart b = start_box(row(s.row));
    EXPECT_EQ(b.index, s.index) << s.row;
    EXPECT_EQ(b.text, s.text) << s.row;
  }
}

TEST(SettingsMap, Presets) {
  ASSERT_EQ(velmar.presets[0].caption, "常规");
  ASSERT_EQ(velmar.presets[1].caption, "全不选");
  ASSERT_EQ(velmar.presets[2].caption, "全选");
  for (int r = 0; r <= 44; ++r) {
    EXPECT_EQ(velmar.presets[0].checks(r), velmar.starts_checked(r)) << r;
    EXPECT_FALSE(velmar.presets[1].checks(r)) << r;
    EXPECT_TRUE(velmar.presets[2].checks(r)) << r;
  }
}

// "设置" straight after opening, every row selected: the start values of the boxes.
TEST(SettingsMap, StartStateWritesItsValues) {
  std::map<int, int32_t> sent;
  // Every row is written from its start box, checked or not. Float rows go as kind 2 and all other
  // rows as kind 1, one write each.
  for (const ParamRow& p : velmar.params) {
    const BoxStart s = start_box(p);
    const RowWrites w = param_writes(velmar.rules, p, {s.index, s.text, std::nullopt});
    ASSERT_TRUE(w.ok()) << p.row << w.error.toStdString();
    ASSERT_EQ(w.writes.size(), 1u);
    EXPECT_EQ(w.writes[0].reg, p.reg);
    EXPECT_EQ(w.writes[0].kind, p.kind == RowKind::real ? 2 : 1) << p.row;
    sent[p.row] = int32_t(w.writes[0].value);
  }
  // Rows 13 to 16, 40 and 44 write 0. " 3" parses to 3, the first entries of lists give 0, math
  // row 22 sends its leading code 1, and row 43 with no entry sends -1.
  for (int r : {13, 14, 15, 16, 40, 44}) EXPECT_EQ(sent[r], 0) << r;
  for (int r : {25, 27}) EXPECT_EQ(sent[r], 3) << r;
  for (int r : {12, 17, 24, 26, 34, 42}) EXPECT_EQ(sent[r], 0) << r;  // first entries, "停止" to rec_ctl
  EXPECT_EQ(sent[22], 1);
  EXPECT_EQ(sent[43], -1);
}
