// The settings rows' value rules: what a read shows, what a write sends, and what cannot travel.
#include <gtest/gtest.h>

#include <cmath>

#include "link/link.h"
#include "settings/setting_value.h"
#include "settings/settings_map.h"

using namespace meter;

namespace {

// The velmar settings map; rows are looked up by their row number, and the rules passed to every
// write come from it.
const SettingsMap& velmar = velmar_settings_map();
const ParamRow& real_row = *velmar.param(13);     // "电压倍率：", kind "1"
const ParamRow& integer_row = *velmar.param(25);  // "积分时间：", kind "2"
const ParamRow& list_row = *velmar.param(12);     // "电压电流倍率：", two entries
const ParamRow& math_row = *velmar.param(22);

// Takes the first four bytes of the hex text as one read's words; the cases use std::nullopt for a
// read that failed.
Words words(const char* hex) {
  const QByteArray b = QByteArray::fromHex(hex);
  return ValBuf{uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2]), uint8_t(b[3])};
}

// A box as the user typed it: no entry selected (-1) and no words from a read to fall back on.
BoxState typed(const QString& text) { return {-1, text, std::nullopt}; }

// The box as a read left it.
BoxState as_read(const BoxRead& r) { return {-1, r.text, r.read}; }

// Joins the data of every write in order and shows it as hex, so a whole alarm row compares as one
// string.
QByteArray sent(const RowWrites& w) {
  QByteArray all;
  for (const ValueWrite& v : w.writes) all += v.data;
  return all.toHex();
}

}  // namespace

TEST(SettingRead, TextBoxesShowTheValueRead) {
  struct Case {
    const ParamRow& row;
    Words w;
    const char* text;
  } cases[] = {
      {real_row, words("3fa00000"), "1.25"},         {real_row, words("42c80000"), "100.0"},
      {real_row, words("3b83126f"), "0.0"},          {real_row, std::nullopt, "0"},
      {integer_row, words("01000001"), "16777217"},  {integer_row, words("ffffffff"), "-1"},
      {integer_row, std::nullopt, "0"},
  };
  for (const auto& c : cases) {
    const BoxRead r = read_param(c.row, c.w);
    EXPECT_EQ(r.act, BoxRead::Act::show);
    EXPECT_EQ(r.text, c.text);
    // Only a successful read keeps its words for a later write.
    EXPECT_EQ(r.read.has_value(), c.w.has_value()) << c.text;  // a failed read has no words to keep
  }
  EXPECT_EQ(read_limit(words("41480000")).text, "12.5");
}

TEST(SettingRead, ListsTakeOnlyTheirIndicesAndMathItemsTheirCodes) {
  struct Case {
    const ParamRow& row;
    Words w;
    BoxRead::Act act;
    int index;
  } cases[] = {
      {list_row, words("00000001"), BoxRead::Act::select, 1},
      {list_row, words("00000005"), BoxRead::Act::refuse, -1},  // a two-entry list reading 5
      {list_row, words("ffffffff"), BoxRead::Act::refuse, -1},
      {list_row, std::nullopt, BoxRead::Act::select, 0},        // a failed read reads as 0
      {math_row, words("00000007"), BoxRead::Act::select, 2},
      {math_row, words("00000005"), BoxRead::Act::refuse, -1},
      {math_row, std::nullopt, BoxRead::Act::refuse, -1},
  };
  for (const auto& c : cases) {
    const BoxRead r = read_param(c.row, c.w);
    EXPECT_EQ(r.act, c.act) << c.row.row;
    EXPECT_EQ(r.index, c.index) << c.row.row;
  }
  // A refused read still carries the value it read, so the refusal can name it.
  EXPECT_EQ(read_param(list_row, words("00000005")).value, 5);
  EXPECT_EQ(refusal_text(row_label("电流量程："), 7), "电流量程：读到的数值 7 无效");
}

TEST(SettingRead, EnableBoxHoldsThreeStates) {
  for (int v : {0, 1, 2}) {
    const BoxRead r = read_enable(put_long(v));
    EXPECT_EQ(r.act, BoxRead::Act::select);
    EXPECT_EQ(r.index, v);
  }
  // 3 is past the three states and is refused; a failed read selects index 0.
  EXPECT_EQ(read_enable(put_long(3)).act, BoxRead::Act::refuse);
  EXPECT_EQ(read_enable(std::nullopt).index, 0);
}

TEST(SettingRead, ReplyWordsAndReadTypes) {
  // The four data bytes follow the three-byte head 01 03 04. A reply holding only one data byte
  // gives no words.
  EXPECT_EQ(reply_words(QByteArray::fromHex("0103043b83126f0000")), words("3b83126f"));
  EXPECT_FALSE(reply_words(QByteArray::fromHex("01030400")));
  EXPECT_EQ(read_type(RowKind::list), tp_int32);
  EXPECT_EQ(read_type(RowKind::real), tp_float);
  EXPECT_EQ(read_type(RowKind::integer), tp_int32);
  EXPECT_EQ(read_type(RowKind::math_item), tp_int32);
  EXPECT_EQ(read_type(RowKind::list16), tp_int16);
}

TEST(SettingWrite, TypedNumbersNarrowedToASingle) {
  struct Case {
    const ParamRow& row;
    const char* text;
    const char* wire;  // nullptr: cannot travel
  } cases[] = {
      {integer_row, "2.5", "00000002"},         {integer_row, "3.5", "00000004"},
      {integer_row, "-2.5", "fffffffe"},        {integer_row, " 3", "00000003"},
      {integer_row, "12abc", "0000000c"},       {integer_row, "abc", "00000000"},
      {integer_row, "16777217", "01000000"},    // 2^24 + 1 goes out as 2^24
      {integer_row, "-2147483648", "80000000"}, {integer_row, "2147483520", "7fffff80"},
      {integer_row, "2147483647", nullptr},     // narrows to 2^31
      {integer_row, "1e400", nullptr},          {integer_row, "1e10", nullptr},
      {real_row, "12.5", "41480000"},           {real_row, "1.5", "3fc00000"},
      {real_row, "16777217", "4b800002"},       // 2^24, then 7 significant digits
      {real_row, "1e-50", "00000000"},          {real_row, "-3.4028234e38", "ff7ffffd"},
      {real_row, "1e40", nullptr},              {real_row, "-1e40", nullptr},
      {real_row, "3.4028235e38", nullptr},      // beyond the largest single
      {real_row, "1e400", nullptr},             // beyond any double
  };
  for (const auto& c : cases) {
    const RowWrites w = param_writes(velmar.rules, c.row, typed(c.text));
    if (!c.wire) {
      EXPECT_FALSE(w.ok()) << c.text;
      // A value that cannot travel yields an error and no writes at all.
      EXPECT_TRUE(w.writes.empty()) << c.text;
      continue;
    }
    ASSERT_TRUE(w.ok()) << c.text << " " << w.error.toStdString();
    EXPECT_EQ(sent(w), QByteArray(c.wire)) << c.text;
  }
}

TEST(SettingWrite, DescriptionNamesTheRowTheTextAndTheRange) {
  // The message names the row's label, the text with its leading space dropped, and the range it
  // missed.
  EXPECT_EQ(param_writes(velmar.rules, real_row, typed("1e40")).error,
            "电压倍率：数值“1e40”超出单精度浮点数范围");
  EXPECT_EQ(param_writes(velmar.rules, integer_row, typed(" 2147483647")).error,
            "积分时间：数值“2147483647”超出32位整数范围");
}

TEST(SettingWrite, ListsSendTheirIndexAndMathItemsTheirCode) {
  EXPECT_EQ(sent(param_writes(velmar.rules, list_row, {1, "开", std::nullopt})), "00000001");
  // A list sends its selected index, or -1 when nothing is selected. A math item sends the code
  // that leads its entry text ("13(…)" sends 0x0d), not the entry's index.
  EXPECT_EQ(sent(param_writes(velmar.rules, list_row, {-1, "typed", std::nullopt})), "ffffffff");
  EXPECT_EQ(sent(param_writes(velmar.rules, math_row, {0, "1(电压波峰系数) ", std::nullopt})), "00000001");
  EXPECT_EQ(sent(param_writes(velmar.rules, math_row, {8, "13(平均功率)", std::nullopt})), "0000000d");
}

TEST(SettingWrite, UnchangedBoxWritesTheWordsItWasReadWith) {
  struct Case {
    const ParamRow& row;
    const char* read;
    const char* wire;
  } cases[] = {
      {real_row, "3b83126f", "3b83126f"},     // 0.004 shows "0.0", must not go back as 0
      {real_row, "7fc00001", "7fc00001"},     // a NaN shows "NaN"
      {integer_row, "01000001", "01000001"},  // 2^24 + 1 would narrow to 2^24
      {integer_row, "7fffffff", "7fffffff"},  // would not travel typed
  };
  for (const auto& c : cases) {
    // A box left as the read filled it sends back the read words unchanged, so a value its text
    // cannot carry exactly survives the round trip.
    const BoxState box = as_read(read_param(c.row, words(c.read)));
    const RowWrites w = param_writes(velmar.rules, c.row, box);
    ASSERT_TRUE(w.ok()) << c.read;
    EXPECT_EQ(sent(w), QByteArray(c.wire));
  }
  BoxState edited = as_read(read_param(real_row, words("3b83126f")));
  edited.text = "0.5";
  // Once the text changes, the typed value is sent: 0.5 is 0x3f000000.
  EXPECT_EQ(sent(param_writes(velmar.rules, real_row, edited)), "3f000000");
  // A failed read leaves "0" with no words: written as typed.
  const BoxState failed = as_read(read_param(real_row, std::nullopt));
  EXPECT_EQ(sent(param_writes(velmar.rules, real_row, failed)), "00000000");
}

// A value its box could not show goes back as the words read while the box is untouched; a
// box the user changed writes what it then holds.
TEST(SettingWrite, UnshownValueGoesBackAsRead) {
  struct Case {
    const ParamRow& row;
    const char* read;
    int index;         // the box as the write finds it: entry, −1 none
    const char* text;  // nullptr: as the read left it
    const char* wire;
  } cases[] = {
      {list_row, "00000005", -1, nullptr, "00000005"},
      {list_row, "ffffffff", -1, nullptr, "ffffffff"},
      {list_row, "00000005", 1, "开", "00000001"},      // an entry selected
      {list_row, "00000005", -1, "7", "ffffffff"},      // typed over
      {math_row, "00000005", -1, nullptr, "00000005"},
      {math_row, "00000005", 2, "7(A+B)", "00000007"},
  };
  for (const auto& c : cases) {
    const BoxRead r = read_param(c.row, words(c.read));
    ASSERT_EQ(r.act, BoxRead::Act::refuse) << c.read;
    ASSERT_TRUE(r.read) << "the words are kept";
    EXPECT_EQ(r.text, QString::number(r.value));
    // The box keeps the read words. The index and text either stay as the read left them, or show
    // a selected entry or typed text.
    const BoxState box{c.index, c.text ? QString(c.text) : r.text, r.read};
    EXPECT_EQ(sent(param_writes(velmar.rules, c.row, box)), QByteArray(c.wire)) << c.read << " " << c.index;
  }
  EXPECT_FALSE(read_param(math_row, std::nullopt).read) << "a failed read keeps nothing";

  const BoxRead enable = read_enable(words("00000003"));
  ASSERT_EQ(enable.act, BoxRead::Act::refuse);
  const AlarmRow& a = velmar.alarms[0];
  // A refused enable value of 3 travels back as read in the alarm's first word, when its words are
  // passed. Without them, the enable index 1 is sent.
  EXPECT_EQ(sent(alarm_writes(velmar.rules, a, 1, typed("1"), typed("2"), enable.read)).left(8), "00000003");
  EXPECT_EQ(sent(alarm_writes(velmar.rules, a, 1, typed("1"), typed("2"))).left(8), "00000001");
}

TEST(SettingWrite, AlarmRowGoesWholeOrNotAtAll) {
  const AlarmRow& a = velmar.alarms[1];  // register 134
  const RowWrites w = alarm_writes(velmar.rules, a, 1, typed("12.5"), as_read(read_limit(words("3b83126f"))));
  ASSERT_TRUE(w.ok());
  ASSERT_EQ(w.writes.size(), 3u);
  // The enable word goes to register 134 and the two limits to 136 and 138, two registers each.
  const int regs[] = {134, 136, 138}, kinds[] = {1, 2, 2};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(w.writes[k].reg, regs[k]);
    EXPECT_EQ(w.writes[k].kind, kinds[k]);
  }
  // The lower limit left as read from 0x3b83126f goes back as those words, not as its shown "0.0".
  EXPECT_EQ(sent(w), "00000001" "41480000" "3b83126f");

  // One field that cannot travel stops the whole row: no write is made, and the error names that
  // field's label.
  const RowWrites bad = alarm_writes(velmar.rules, a, 1, typed("10"), typed("1e40"));
  EXPECT_FALSE(bad.ok());
  EXPECT_TRUE(bad.writes.empty());
  EXPECT_EQ(bad.error, "电流报警下限值：数值“1e40”超出单精度浮点数范围");
}

TEST(SettingWrite, RequestOfATwoRegisterWrite) {
  const RowWrites w = alarm_writes(velmar.rules, velmar.alarms[0], 0, typed("12.5"), typed("0"));
  ASSERT_TRUE(w.ok());
  const auto frame = write_request(1, w.writes[1]);
  ASSERT_TRUE(frame);
  // Unit 1, function 0x10, start register 0x0082 (130), two registers, four data bytes holding
  // 12.5, then two check bytes. writes[1] is the alarm's first limit.
  EXPECT_EQ(frame->toHex(), "0110008200020441480000ee3c");
  EXPECT_FALSE(write_request(1, {105, 2, 5, QByteArray::fromHex("0005")}));
}
