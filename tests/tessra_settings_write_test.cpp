// tessra's "设置" against the simulated three-phase meter over its pty and over TCP: the start
// state's writes (−1 where a list shows a text with no entry), the presets over the rows that
// exist, the math item as a plain list, and a round trip; frames from the simulator's log.
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "link/frames.h"
#include "tests/support/tessra_settings_fixture.h"

using namespace meter;
using testsupport::rows_between;

namespace {

class TessraSettingsWrite : public testsupport::TessraSettingsFixture {
 protected:
  // The frames the write sent, by register.
  std::vector<std::pair<int, QByteArray>> written() const {
    std::vector<std::pair<int, QByteArray>> out;
    for (const sim::Request& r : requests(16)) out.emplace_back(r.start, r.frame);
    return out;
  }
};

QByteArray as_long(int reg, int32_t v) { return *wr_frame(1, 0, uint8_t(reg), put_long(v)); }
QByteArray as_float(int reg, float v) { return *wr_frame(1, 0, uint8_t(reg), put_float(v)); }

// What the start state writes for a row: its list index (−1 with no entry selected), the
// number of an edit field's text, a float for kind "1".
QByteArray start_frame(int row, int reg) {
  if (row >= 14 && row <= 25) return as_float(reg, 0);
  if (row >= 27 && row <= 30) return as_float(reg, 0);
  if (row == 39 || row == 41) return as_long(reg, 1);
  if (row == 55 || row == 59) return as_long(reg, 0);
  if (row >= 43) return as_long(reg, -1);
  return as_long(reg, 0);
}

int reg_of(int row) { return row <= 53 ? 64 + 2 * (row - 12) : std::vector<int>{154, 174, 176, 178, 180, 182}[size_t(row - 54)]; }

TEST_P(TessraSettingsWrite, StartStateWrite) {
  write();
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
  EXPECT_EQ(qt().Label2[1]->text(), "设置：已处理 41条参数！");
  std::vector<std::pair<int, QByteArray>> expected;
  for (int row = 12; row <= 53; ++row)
    if (row != 46) expected.emplace_back(reg_of(row), start_frame(row, reg_of(row)));
  const auto sent = written();
  ASSERT_EQ(sent.size(), expected.size());
  for (size_t k = 0; k < sent.size(); ++k) {
    EXPECT_EQ(sent[k].first, expected[k].first) << k;
    EXPECT_EQ(sent[k].second.toHex(), expected[k].second.toHex()) << "register " << expected[k].first;
  }
  EXPECT_EQ(as_long(126, -1).mid(7, 4).toHex(), "ffffffff");
  EXPECT_EQ(meter().page0_long(126), -1) << "row 43 as the meter took it";
  EXPECT_EQ(meter().page0_long(118), 1) << "row 39";
}

TEST_P(TessraSettingsWrite, PresetsOverTheRowsThatExist) {
  struct Case {
    int option;
    std::vector<int> rows;  // written in this order
    int writes;
  } cases[] = {
      {0, rows_between(12, 53), 42},  // the hidden row 46 too, though it starts unselected
      {1, {}, 0},
      {2, [] {
         std::vector<int> r = rows_between(0, 2);
         for (int i : rows_between(12, 59)) r.push_back(i);
         return r;
       }(),
       9 + 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    qt().Option1[size_t(c.option)]->click();
    EXPECT_EQ(selected(), c.rows);
    meter().clear_requests();
    seam_->clear();
    write();
    EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
    EXPECT_EQ(qt().Label2[1]->text(), QStringLiteral("设置：已处理 %1条参数！").arg(c.rows.size()));
    const auto sent = written();
    ASSERT_EQ(int(sent.size()), c.writes);
    size_t k = 0;
    for (int row : c.rows) {
      if (row <= 2) {
        const int a = 156 + 6 * row;
        EXPECT_EQ(sent[k++].second.toHex(), as_long(a, 0).toHex());
        EXPECT_EQ(sent[k++].second.toHex(), as_float(a + 2, 0).toHex());
        EXPECT_EQ(sent[k++].second.toHex(), as_float(a + 4, 0).toHex());
      } else {
        EXPECT_EQ(sent[k++].second.toHex(), start_frame(row, reg_of(row)).toHex()) << row;
      }
    }
  }
}

// Read, change the math item and a sensor coefficient, write everything: only those two
// registers change on the meter; the math item goes out as its index.
TEST_P(TessraSettingsWrite, RoundTrip) {
  std::vector<uint16_t> before;
  for (int reg = 64; reg < 184; ++reg) before.push_back(meter().page0_reg(reg));
  read();
  EXPECT_EQ(box(36).currentText(), "16(总平均功率)");
  box(36).setCurrentIndex(5);
  box(27).setEditText("1.5");
  qt().Option1[2]->click();
  meter().clear_requests();
  seam_->clear();
  write();
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
  EXPECT_EQ(written().size(), 9u + 48u);
  for (int reg = 64; reg < 184; ++reg) {
    if (reg == 112 || reg == 113 || reg == 94 || reg == 95) continue;
    EXPECT_EQ(meter().page0_reg(reg), before[size_t(reg - 64)]) << reg;
  }
  EXPECT_EQ(meter().page0_long(112), 5);
  EXPECT_FLOAT_EQ(meter().page0_float(94), 1.5f);

  box(36).setCurrentIndex(16);
  qt().Option1[1]->click();
  qt().Check2[36]->setChecked(true);
  meter().clear_requests();
  write();
  ASSERT_EQ(written().size(), 1u);
  EXPECT_EQ(written()[0].second.toHex(), as_long(112, 16).toHex()) << "16(总平均功率) sends 16";
}

INSTANTIATE_TEST_SUITE_P(Links, TessraSettingsWrite, ::testing::Values(LinkMode::serial, LinkMode::network),
                         testsupport::link_mode_name);

}  // namespace
