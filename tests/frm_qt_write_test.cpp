// "设置" of the settings window against the simulated meter over its pty and over TCP: what the
// selection sends, in which form, the failure count with its question, numbers that cannot
// travel, unchanged boxes writing back what was read, and a read-write-read round trip.
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

#include "link/frames.h"
#include "settings/value_boxes.h"
#include "tests/support/settings_window_fixture.h"

using namespace meter;
using testsupport::fault;

namespace {

class SettingsWrite : public testsupport::SettingsWindowFixture {
 protected:
  // Only these rows selected.
  void select(std::initializer_list<int> rows) {
    qt().Option1[1]->click();
    for (int r : rows) qt().Check2[size_t(r)]->setChecked(true);
  }
  // Register and value bytes of each write, in order.
  std::vector<std::pair<int, QByteArray>> written() const {
    std::vector<std::pair<int, QByteArray>> out;
    for (const sim::Request& r : requests(16)) {
      EXPECT_EQ(r.frame.size(), 13) << r.frame.toHex().toStdString();
      EXPECT_EQ(r.count, 2);
      out.emplace_back(r.start, r.frame.mid(7, 4).toHex());
    }
    return out;
  }
  QByteArray value_at(int reg) const {
    for (const auto& [r, v] : written())
      if (r == reg) return v;
    return "none";
  }
};

QByteArray long_hex(int32_t v) {
  const ValBuf b = put_long(v);
  return QByteArray(reinterpret_cast<const char*>(b.data()), 4).toHex();
}
QByteArray float_hex(float v) {
  const ValBuf b = put_float(v);
  return QByteArray(reinterpret_cast<const char*>(b.data()), 4).toHex();
}

// Without a read the start values go out; rows 12 to 38 only, on whatever page the meter stands.
TEST_P(SettingsWrite, StartSelectionSendsTheStartValues) {
  write();
  const auto w = written();
  ASSERT_EQ(w.size(), 27u);
  EXPECT_EQ(w.front().first, 64) << "no page write first";
  for (int reg : {66, 68, 70, 72}) EXPECT_EQ(value_at(reg), float_hex(0)) << reg;
  for (int reg : {90, 94}) EXPECT_EQ(value_at(reg), long_hex(3)) << reg;
  EXPECT_EQ(value_at(84), long_hex(1)) << "the first math item's code";
  for (int reg : {64, 74, 76, 92, 116}) EXPECT_EQ(value_at(reg), long_hex(0)) << reg;
  EXPECT_EQ(meter().page0_long(92), 0) << "the recording command register got 0";
  EXPECT_EQ(qt().Label2[1]->text(), "设置：已处理 27条参数！");
  EXPECT_TRUE(qt().Label2[1]->isHidden());
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
}

TEST_P(SettingsWrite, SelectAllSendsEveryRow) {
  qt().Option1[2]->click();
  write();
  const auto w = written();
  ASSERT_EQ(w.size(), 36u + 33u);
  for (int i = 0; i < 12; ++i) {
    const int a = 128 + 6 * i;
    EXPECT_EQ(w[size_t(3 * i)], std::make_pair(a, long_hex(0)));
    EXPECT_EQ(w[size_t(3 * i + 1)], std::make_pair(a + 2, float_hex(0)));
    EXPECT_EQ(w[size_t(3 * i + 2)], std::make_pair(a + 4, float_hex(0)));
  }
  EXPECT_EQ(value_at(206), "ffffffff") << "row 43 has no selected entry";
  EXPECT_EQ(value_at(200), long_hex(0));
  EXPECT_EQ(qt().Label2[1]->text(), "设置：已处理 45条参数！");
}

TEST_P(SettingsWrite, ValuesInTheFormOfTheirRow) {
  struct Case {
    int row;
    QString text;  // typed into the row's box
    QByteArray sent;
  } cases[] = {
      {25, "2.5", long_hex(2)},
      {25, "3.5", long_hex(4)},
      {25, "16777217", long_hex(16777216)},
      {25, " 6", long_hex(6)},
      {25, "-7abc", long_hex(-7)},
      {13, "12.5", "41480000"},
      {13, "0.1234567", float_hex(0.1234567f)},
      {16, "三相三线，二元件", float_hex(0)},
      {40, "", long_hex(0)},
  };
  for (const Case& c : cases) {
    select({c.row});
    box(c.row).setEditText(c.text);
    meter().clear_requests();
    write();
    ASSERT_EQ(written().size(), 1u) << c.text.toStdString();
    EXPECT_EQ(written()[0].second, c.sent) << c.text.toStdString();
  }

  select({3, 22});
  qt().Check1[3]->setCheckState(Qt::PartiallyChecked);
  qt().Text1[3]->setText("12.5");
  qt().Text1[35]->setText("x");
  box(22).setCurrentIndex(8);
  meter().clear_requests();
  write();
  EXPECT_EQ(written(), (std::vector<std::pair<int, QByteArray>>{
                           {146, long_hex(2)}, {148, "41480000"}, {150, float_hex(0)}, {84, long_hex(13)}}));
  EXPECT_FLOAT_EQ(meter().page0_float(148), 12.5f);
}

TEST_P(SettingsWrite, ListTypedOverSendsMinusOne) {
  select({17});
  box(17).setCurrentIndex(1);
  QTest::keyClicks(box(17).lineEdit(), "x");
  EXPECT_EQ(box(17).currentIndex(), -1);
  write();
  EXPECT_EQ(value_at(74), "ffffffff");
}

// After five failures each write first asks; OK sends it, Cancel ends every later write.
TEST_P(SettingsWrite, FiveFailuresAskBeforeTheNextWrite) {
  meter().push_fault(fault(sim::Fault::bad_crc, 16, 5));
  seam_->answer(true);
  seam_->answer(false);
  write();
  EXPECT_EQ(requests(16).size(), 6u) << "five failed, one sent after OK, none after Cancel";
  EXPECT_EQ(boxes(), (std::vector<QString>{"通讯失败：5次,继续吗？", "通讯失败：5次,继续吗？",
                                           "设置参数：-1个参数失败!"}));
  EXPECT_EQ(qt().Label2[1]->text(), "设置：已处理 27条参数！") << "the loops run to their end";
}

TEST_P(SettingsWrite, FailedWritesAreCounted) {
  meter().push_fault(fault(sim::Fault::bad_crc, 16, 2));
  write();
  EXPECT_EQ(requests(16).size(), 27u);
  EXPECT_EQ(boxes(), std::vector<QString>{"设置参数：2个参数失败!"});
}

// A box still showing what the read put there writes the meter's own words, not its display.
TEST_P(SettingsWrite, UnchangedBoxesWriteTheWordsRead) {
  meter().set_float(66, 0.004f);   // row 13 shows "0.0"
  meter().set_float(130, 0.004f);  // alarm row 0's upper limit
  meter().set_float(68, 0.004f);   // row 14, changed below
  read();
  ASSERT_EQ(box(13).currentText(), "0.0");
  ASSERT_EQ(qt().Text1[0]->text(), "0.0");
  box(14).setEditText("0.5");
  select({0, 13, 14});
  meter().clear_requests();
  write();
  EXPECT_EQ(value_at(130), "3b83126f");
  EXPECT_EQ(value_at(66), "3b83126f");
  EXPECT_EQ(value_at(68), float_hex(0.5f));
  EXPECT_FLOAT_EQ(meter().page0_float(66), 0.004f);
}

// A typed number that cannot travel stops the write at its row with a description; nothing of
// that row is sent, the rows before it were.
TEST_P(SettingsWrite, NumberThatCannotTravelStopsTheWrite) {
  struct Case {
    int row;
    QString text;
    const char* label;
  } cases[] = {
      {13, "1e40", "电压倍率"},         {13, "3.4028235e38", "电压倍率"}, {13, "1e400", "电压倍率"},
      {25, "2147483647", "积分时间"},   {25, "-1e10", "积分时间"},
  };
  for (const Case& c : cases) {
    select({12, c.row, 38});
    box(c.row).setEditText(c.text);
    meter().clear_requests();
    seam_->clear();
    write();
    EXPECT_EQ(written().size(), 1u) << "row 12 only: " << c.text.toStdString();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0].contains(c.label)) << boxes()[0].toStdString();
    EXPECT_TRUE(boxes()[0].contains(c.text.trimmed())) << boxes()[0].toStdString();
    EXPECT_EQ(qt().Label2[1]->text(), "设置：已处理 1条参数！") << "the status keeps its last text";
    EXPECT_FALSE(qt().Label2[1]->isHidden());
    EXPECT_FALSE(MeterLink::instance().port_open());
  }

  select({1});
  qt().Text1[33]->setText("-1e39");
  meter().clear_requests();
  write();
  EXPECT_TRUE(written().empty()) << "none of the alarm row's three writes";
  EXPECT_TRUE(boxes().back().contains("电流报警下限值")) << boxes().back().toStdString();
}

// At a count of 5 the question comes before the description of a number that cannot travel;
// after Cancel that row ends nothing.
TEST_P(SettingsWrite, QuestionBeforeANumberThatCannotTravel) {
  for (bool go_on : {true, false}) {
    SCOPED_TRACE(go_on);
    select({12, 13, 14, 15, 16, 25, 38});
    box(25).setEditText("1e10");
    meter().clear_requests();
    meter().push_fault(fault(sim::Fault::bad_crc, 16, 5));
    seam_->clear();
    seam_->answer(go_on);
    write();
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0], "通讯失败：5次,继续吗？");
    if (go_on)
      EXPECT_TRUE(boxes()[1].startsWith("积分时间")) << boxes()[1].toStdString();
    else
      EXPECT_EQ(boxes()[1], "设置参数：-1个参数失败!");
    EXPECT_EQ(requests(16).size(), 5u) << "row 38 is not sent either way";
  }
}

// Read, change two values, write every row, read again: only those two changed on the meter.
TEST_P(SettingsWrite, RoundTripChangesOnlyWhatWasChanged) {
  auto registers = [&] {
    std::map<int, uint16_t> regs;
    for (int r = 0; r < 212; ++r) regs[r] = meter().page0_reg(r);
    return regs;
  };
  meter().set_float(72, 1.2345678f);  // shown as "1.23"
  const auto before = registers();
  read();
  qt().Text1[32 + 5]->setText("0.9");  // power factor alarm, lower limit at 162
  box(27).setEditText("10");           // recording interval at 94
  qt().Option1[2]->click();
  write();
  EXPECT_EQ(boxes().back(), "成功!");
  const auto after = registers();
  std::vector<int> changed;
  for (const auto& [r, v] : before)
    if (after.at(r) != v) changed.push_back(r);
  EXPECT_EQ(changed, (std::vector<int>{94 + 1, 162, 163})) << "the words that differ";
  EXPECT_FLOAT_EQ(meter().page0_float(162), 0.9f);
  EXPECT_EQ(meter().page0_long(94), 10);

  qt().Text1[37]->setText("");
  box(27).setEditText("");
  read();
  EXPECT_EQ(qt().Text1[37]->text(), "0.9");
  EXPECT_EQ(box(27).currentText(), "10");
  EXPECT_EQ(registers(), after);
}

INSTANTIATE_TEST_SUITE_P(Links, SettingsWrite, ::testing::Values(LinkMode::serial, LinkMode::network),
                         testsupport::link_mode_name);

}  // namespace
