// The korvin settings: 16-bit list rows, range masks, write kinds and the one-register write.
#include <gtest/gtest.h>

#include <cstring>

#include "link/frames.h"
#include "models/korvin/settings_map_korvin.h"
#include "models/korvin/wr_frame16.h"

using namespace meter;

namespace {

// Every test below reads this one map. current_range is row 33 (register 106, 18 entries), and the
// two masks are at registers 105 and 107, as the first test checks.
const SettingsMap& korvin = korvin_settings_map();
const ParamRow& current_range = *korvin.param(33);
const MaskRow& mask_v = korvin_masks()[0];
const MaskRow& mask_i = korvin_masks()[1];

// Gives the box state that picking entry index would leave. Index -1 gives an empty text, any
// other index gives that entry's text. No read word is carried, so nothing is left to fall back
// on.
BoxState picked(const ParamRow& row, int index) {
  return {index, index >= 0 ? row.entries[index] : QString(), std::nullopt};
}

// The loop walks from the last character, so the vector starts at bit 0. For example, "111010"
// gives bits 0 to 5 as 0,1,0,1,1,1.
std::vector<bool> boxes(const char* bits) {  // written with bit 0 at the right, as laid out
  std::vector<bool> checked;
  for (int i = int(std::strlen(bits)) - 1; i >= 0; --i) checked.push_back(bits[i] == '1');
  return checked;
}

}  // namespace

TEST(KorvinSettings, MapDiffersInItsRangeRowsAndRow45) {
  ASSERT_EQ(korvin.params.size(), 34u);  // with the 12 alarm rows the read counts 46
  // Parameter rows follow the 12 alarm rows without a gap: params[0] is row 12 and params[33] is
  // row 45.
  for (size_t k = 0; k < korvin.params.size(); ++k) EXPECT_EQ(korvin.params[k].row, int(12 + k));
  struct Row {
    int row;
    int reg;
    RowKind kind;
    const char* first;
  } rows[] = {{32, 104, RowKind::list16, "0(600V)"}, {33, 106, RowKind::list16, "0(20A)"},
              {38, 116, RowKind::list16, "禁用"},    {45, 117, RowKind::list16, "禁用"},
              {31, 102, RowKind::list, "IEC"},       {22, 84, RowKind::math_item, "1(电压波峰系数) "}};
  // Rows 32, 33, 38 and 45 are the one-register lists (kind tag "4"). Row 31 stays a plain list
  // and row 22 a math item.
  for (const auto& r : rows) {
    const ParamRow& p = *korvin.param(r.row);
    EXPECT_EQ(p.reg, r.reg);
    EXPECT_EQ(p.kind, r.kind);
    EXPECT_EQ(p.entries.front(), r.first);
  }
  EXPECT_EQ(kind_tag(RowKind::list16), "4");
  // The last range entry is code 0xFF. The next test shows that every code from 17 up lands on
  // this entry.
  EXPECT_EQ(current_range.entries.size(), 18);
  EXPECT_EQ(current_range.entries[17], "0xFF(40A)");
  EXPECT_EQ(korvin.param(45)->caption, "设置频率滤波：");
  EXPECT_EQ(mask_v.reg, 105);
  EXPECT_EQ(mask_i.reg, 107);
  EXPECT_EQ(mask_v.boxes.size(), 6);
  EXPECT_EQ(mask_i.boxes.size(), 12);
  EXPECT_EQ(mask_i.boxes[11], "2.5mA");
  // Unlike the one-phase map, korvin reads list16 rows.
  EXPECT_TRUE(korvin.reads(RowKind::list16));
}

TEST(KorvinSettings, List16Read) {
  struct Case {
    const ParamRow& row;
    std::optional<uint16_t> v;
    int index;  // −1: refused, the selection stays
  } cases[] = {
      {current_range, 255, 17}, {current_range, 17, 17}, {current_range, 40000, 17}, {current_range, 16, 16},
      {current_range, std::nullopt, 0},  // a failed read leaves the list at index 0
      {*korvin.param(32), 9, -1},        // range 9 on a seven-entry list
      {*korvin.param(32), 6, 6},
  };
  // On the current range, 16 selects entry 16, while 17, 255 and 40000 all select entry 17. On row
  // 32, code 9 lies past its seven entries and is refused, while 6 selects entry 6.
  for (const auto& c : cases) {
    const BoxRead r = read_list16(c.row, c.v);
    EXPECT_EQ(r.index, c.index) << c.v.value_or(0);
    // A negative expected index means refuse; any other index means select.
    EXPECT_EQ(r.act, c.index < 0 ? BoxRead::Act::refuse : BoxRead::Act::select);
  }
  // A code without an entry keeps its one word: the untouched box writes it back.
  const BoxRead nine = read_list16(*korvin.param(32), 9);
  // The refused read still holds the word 9, which the untouched box hands to the write below.
  ASSERT_TRUE(nine.read);
  // Index -1 with the word read sends that word unchanged as one register (kind 2): data 0009.
  const RowWrites back = korvin_param_writes(*korvin.param(32), {-1, nine.text, nine.read});
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.writes[0].data.toHex(), "0009");
  EXPECT_EQ(back.writes[0].kind, 2);
  // A typed "8" matches no entry and is not the text read, so nothing is left to write and the row
  // fails.
  EXPECT_FALSE(korvin_param_writes(*korvin.param(32), {-1, "8", nine.read}).ok()) << "typed over: no entry";
  // reply_word takes the two bytes after slave, function and byte count. 01 03 02 f0 00 gives
  // 0xF000, and a reply cut short after f0 gives nothing.
  EXPECT_EQ(reply_word(QByteArray::fromHex("010302f0000000")), 0xF000);
  EXPECT_FALSE(reply_word(QByteArray::fromHex("010302f0")));
}

TEST(KorvinSettings, MasksBoxCheckedWhenItsBitIsClear) {
  struct Case {
    const MaskRow& mask;
    std::optional<uint16_t> read;
    const char* checked;  // bit 0 at the right
    int written;
  } cases[] = {
      {mask_v, 5, "111010", 5},          // "600V" and "150V" clear
      {mask_i, 0xF000, "111111111111", 0},  // bits 12 to 15 have no box and go back as 0
      {mask_v, 0xFFC0, "111111", 0},     // bits above 5 likewise
      {mask_i, 0x0FFF, "000000000000", 0x0FFF},
      {mask_v, std::nullopt, "111111", 0},  // a failed read checks every box
  };
  // A box is checked where its bit is clear. For example, 5 (bits 0 and 2) on the six-box voltage
  // mask leaves boxes 0 and 2 unchecked, and writing the checks back sets just those bits, giving
  // 5 again.
  for (const auto& c : cases) {
    const std::vector<bool> checked = mask_checks(c.mask, c.read);
    EXPECT_EQ(checked, boxes(c.checked)) << c.checked;
    // The write is built from the checks alone, so bits with no box go out as 0: 0xF000 comes back
    // as 0.
    const RowWrites w = mask_write(c.mask, checked);
    ASSERT_TRUE(w.ok());
    ASSERT_EQ(w.writes.size(), 1u);
    EXPECT_EQ(w.writes[0].reg, c.mask.reg);
    EXPECT_EQ(w.writes[0].kind, 2);
    EXPECT_EQ(w.writes[0].value, c.written);
  }
}

TEST(KorvinSettings, WriteKinds) {
  // The alarm row gives three writes: first one of kind 1, then the two limit texts as kind 4
  // floats. 12.5 becomes 41480000.
  const AlarmRow& a = korvin.alarms[0];
  const RowWrites alarm =
      alarm_writes(korvin.rules, a, 1, {-1, "12.5", std::nullopt}, {-1, "-3", std::nullopt});
  ASSERT_TRUE(alarm.ok());
  ASSERT_EQ(alarm.writes.size(), 3u);
  EXPECT_EQ(alarm.writes[0].kind, 1);
  EXPECT_EQ(alarm.writes[1].kind, 4);
  EXPECT_EQ(alarm.writes[2].kind, 4);
  EXPECT_EQ(alarm.writes[1].data.toHex(), "41480000");
  // Write-multiple frame: slave 01, function 10, start 0082 (130), count 0002, byte count 04, the
  // float, then the CRC ee3c.
  const auto frame = korvin_request(1, alarm.writes[1]);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->toHex(), "0110008200020441480000ee3c");

  struct Case {
    int row;
    BoxState box;
    int kind;
    const char* data;
  } cases[] = {
      {13, {-1, "2.5", std::nullopt}, 4, "40200000"},   // kind "1": float
      {25, {0, " 3", std::nullopt}, 3, "00000003"},     // kind "2": 32-bit integer
      {12, {1, "开", std::nullopt}, 3, "00000001"},     // kind "": 32-bit integer
      {43, {-1, "关", std::nullopt}, 3, "ffffffff"},    // no entry selected
      {22, {2, "7(A+B)", std::nullopt}, 3, "00000007"}, // math item: its code
      {38, {1, "启用", std::nullopt}, 2, "0001"},       // kind "4": one register
      {33, {17, "0xFF(40A)", std::nullopt}, 2, "00ff"},
  };
  // The kind follows the row. Float rows give 4 with single-precision bytes (2.5 is 40200000).
  // Integer, plain-list and math-item rows give 3 with a 32-bit word. list16 rows give 2 with one
  // 16-bit word. The text " 3" parses to 3, the math item sends its leading code 7, and a list
  // with no entry sends -1 as ffffffff.
  for (const auto& c : cases) {
    const RowWrites w = korvin_param_writes(*korvin.param(c.row), c.box);
    ASSERT_TRUE(w.ok()) << c.row << w.error.toStdString();
    ASSERT_EQ(w.writes.size(), 1u);
    EXPECT_EQ(w.writes[0].kind, c.kind) << c.row;
    EXPECT_EQ(w.writes[0].data.toHex(), QByteArray(c.data)) << c.row;
  }
}

TEST(KorvinSettings, OneRegisterRequests) {
  // Builds the frame that picking entry index on the row would send to slave 1.
  const auto request = [](int row, int index) {
    const ParamRow& p = *korvin.param(row);
    return korvin_request(1, korvin_param_writes(p, picked(p, index)).writes[0]);
  };
  const auto ff = request(33, 17);
  ASSERT_TRUE(ff);
  // Start 006a (106), count 0001, byte count 02, data 00ff, then the CRC. Bytes 7 and 8 are the
  // data word.
  EXPECT_EQ(ff->toHex(), "0110006a00010200ffef1a");
  EXPECT_EQ(ff->mid(7, 2).toHex(), "00ff");
  const auto line = request(38, 1);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->toHex(), "0110007400010200016d24");
  const auto freq = request(45, 0);
  ASSERT_TRUE(freq);
  EXPECT_EQ(freq->mid(2, 2).toHex(), "0075");  // register 117

  EXPECT_TRUE(reply_ok(*wr_frame16(1, 0, 105, 5)));
  // The value is cut to a 16-bit word: 2.5 goes out as 0002 and 65535 as ffff. -1, 65536 and slave
  // 256 give no frame.
  EXPECT_EQ(wr_frame16(1, 0, 105, 2.5)->mid(7, 2).toHex(), "0002");
  EXPECT_EQ(wr_frame16(1, 0, 105, 65535)->mid(7, 2).toHex(), "ffff");
  EXPECT_FALSE(wr_frame16(1, 0, 105, -1));
  EXPECT_FALSE(wr_frame16(1, 0, 105, 65536));
  EXPECT_FALSE(wr_frame16(256, 0, 105, 1));
}

TEST(KorvinSettings, StartState) {
  // Rows 0 to 47 cover 12 alarm rows, parameter rows 12 to 45 and the mask rows 46 and 47. Only 12
  // to 38 and 45 start checked, and the first preset matches that.
  for (int r = 0; r <= 47; ++r) {
    const bool start = (r >= 12 && r <= 38) || r == 45;
    EXPECT_EQ(korvin.starts_checked(r), start) << r;
    EXPECT_EQ(korvin.presets[0].checks(r), start) << r;
    EXPECT_FALSE(korvin.presets[1].checks(r)) << r;
    EXPECT_TRUE(korvin.presets[2].checks(r)) << r;  // the mask rows 46 and 47 too
  }
  struct Start {
    int row;
    int index;
    const char* text;
  } starts[] = {{32, 0, "0(600V)"}, {33, 0, "0(20A)"}, {38, 0, "禁用"}, {43, -1, "关"}, {45, -1, "1"}};
  // Lists start at entry 0. Rows 43 and 45 start with no entry: 43 with the text "关", and 45 with
  // "1", which is none of its entries.
  for (const auto& s : starts) {
    const BoxStart b = start_box(*korvin.param(s.row));
    EXPECT_EQ(b.index, s.index) << s.row;
    EXPECT_EQ(b.text, s.text) << s.row;
  }
}

// "设置" straight after opening writes rows 12 to 38 and stops at row 45, which has no entry.
TEST(KorvinSettings, StartSelectionStopsAtRow45) {
  // Writes rows in map order and stops at the first row whose write fails; that failed row must
  // send nothing.
  std::vector<int> written;
  QString error;
  for (const ParamRow& p : korvin.params) {
    if (!korvin.starts_checked(p.row)) continue;
    const BoxStart s = start_box(p);
    // Row 45 starts at index -1 with text "1". Its one-register write has no word to send, so it
    // is refused with the message checked below, naming the -1 against the range 0 to 65535.
    const RowWrites w = korvin_param_writes(p, {s.index, s.text, std::nullopt});
    if (!w.ok()) {
      EXPECT_TRUE(w.writes.empty());
      error = w.error;
      break;
    }
    written.push_back(p.row);
  }
  EXPECT_EQ(written, rows_from_to(12, 38));
  EXPECT_EQ(error, "设置频率滤波：未选择列表项（-1）超出16位寄存器范围（0～65535）");
}
