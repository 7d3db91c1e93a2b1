// Values the meter holds that their boxes cannot show, in the three programs' settings windows
// against their simulated meters: the read keeps the words and says how many it could not show,
// a write of untouched boxes gives the meter its own words back, a box the user changed is
// written as changed, and a read that fits ends it all. An edit field typed into and brought
// back to the text read writes the words read too.
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

#include "settings/frm_qt.h"
#include "settings/value_boxes.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/settings_window_fixture.h"
#include "widgets/curt_button.h"

using namespace meter;

namespace {

// A meter value that its box cannot show.
struct Unfit {
  enum Box { param, enable } box;
  int row;  // parameter row, or alarm row of the enable box
  int reg;
  int32_t value;
  bool one_register = false;  // korvin's 16-bit rows
  int32_t edited = 0;         // written after the user selected entry 1 or clicked the enable box
};

struct Case {
  const char* name;
  sim::Model sim;
  const Model* model;
  std::vector<Unfit> unfit;
  QString closing;  // of the read
  int fail_reg;     // a float whose three read attempts fail
  QString closing_with_failure;
};

const Case kCases[] = {
    {"velmar", sim::Model::velmar, &kVelmar,
     {{Unfit::param, 12, 64, 5, false, 1},
      {Unfit::param, 32, 104, 7, false, 1},
      {Unfit::enable, 0, 128, 3, false, 0},
      {Unfit::param, 22, 84, 5, false, 4}},  // math item: entry 1 is code 4
     "召测参数：4个参数无法显示!", 130, "召测参数：1个参数失败!\n召测参数：4个参数无法显示!"},
    {"korvin", sim::Model::korvin, &kKorvin,
     {{Unfit::param, 12, 64, 5, false, 1},
      {Unfit::param, 32, 104, 9, true, 1},
      {Unfit::enable, 1, 134, 3, false, 0}},
     "召测参数：3个参数无法显示!", 130, "召测参数：1个参数失败!\n召测参数：3个参数无法显示!"},
    // tessra's read ends at the first such value, with its description.
    {"tessra_enable", sim::Model::tessra, &kTessra, {{Unfit::enable, 1, 162, 3, false, 0}},
     "电流报警使能：读到的数值 3 无效", 158, "电流报警使能：读到的数值 3 无效"},
    {"tessra_list", sim::Model::tessra, &kTessra, {{Unfit::param, 47, 134, 7, false, 1}},
     "电流量程：读到的数值 7 无效", 158, "电流量程：读到的数值 7 无效"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UnshownValues : public testsupport::MainWindowFixture, public ::testing::WithParamInterface<Case> {
 protected:
  sim::Options options() const override { return testsupport::sim_options(GetParam().sim); }
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    w_ = start(*GetParam().model);
    qt_ = &frm_qt::load(w_->model());
    qt_->show();
  }
  void TearDown() override {
    if (frm_qt* w = frm_qt::loaded()) w->close();
    MainWindowFixture::TearDown();
  }

  frm_qt& qt() { return *qt_; }
  ValueBox& box(int row) { return *qt().Combo2[size_t(row - 11)]; }
  // The closing box of one read or write.
  QString run(CurtButton* button) {
    seam_->clear();
    button->click();
    return seam_->asked().empty() ? QString() : seam_->asked().back().text;
  }
  QString read() { return run(qt().CurtButton1[0]); }
  QString write() { return run(qt().CurtButton1[1]); }
  void set(const Unfit& u, int32_t v) {
    if (u.one_register)
      meter().set_reg(u.reg, uint16_t(v));
    else
      meter().set_long(u.reg, v);
  }
  int32_t held(const Unfit& u) const { return u.one_register ? meter_->page0_reg(u.reg) : meter_->page0_long(u.reg); }
  std::map<int, uint16_t> registers() const {
    std::map<int, uint16_t> regs;
    for (int r = 0; r < 220; ++r) regs[r] = meter_->page0_reg(r);
    return regs;
  }
  // The value bytes of the write to reg, as a number; nothing when none was sent.
  std::optional<int32_t> written(const Unfit& u) const {
    for (const sim::Request& r : meter_->requests()) {
      if (r.function != 16 || r.start != u.reg) continue;
      const QByteArray v = r.frame.mid(7, u.one_register ? 2 : 4);
      return int32_t(v.toHex().toUInt(nullptr, 16));
    }
    return std::nullopt;
  }

  frm_qt* qt_ = nullptr;
};

// Read, "全选", "设置" with nothing edited: the meter ends as it was, the values no box could
// show among them, and the write reports success.
TEST_P(UnshownValues, WriteOfUntouchedBoxesChangesNoRegister) {
  ASSERT_EQ(read(), "成功!") << "an earlier read put the meter's entries into the boxes";
  std::map<int, Qt::CheckState> states;  // of the enable boxes, by register
  for (const Unfit& u : GetParam().unfit) {
    if (u.box == Unfit::enable) states[u.reg] = qt().Check1[size_t(u.row)]->checkState();
    set(u, u.value);
  }
  EXPECT_EQ(read(), GetParam().closing);
  for (const Unfit& u : GetParam().unfit) {
    SCOPED_TRACE(u.reg);
    const QString number = QString::number(u.value);
    if (u.box == Unfit::param) {
      EXPECT_EQ(box(u.row).currentIndex(), -1) << "no entry as if read";
      EXPECT_EQ(box(u.row).state().text, number);
      if (box(u.row).isEditable()) EXPECT_EQ(box(u.row).currentText(), number);
      else EXPECT_EQ(box(u.row).placeholderText(), number);
    } else {
      EXPECT_EQ(qt().Check1[size_t(u.row)]->checkState(), states[u.reg]) << "keeps its state";
      EXPECT_EQ(qt().Check1[size_t(u.row)]->text(), number) << "the number beside it";
    }
  }

  const auto before = registers();
  meter().clear_requests();
  qt().Option1[2]->click();
  EXPECT_EQ(write(), "成功!");
  EXPECT_FALSE(meter().requests().empty());
  for (const Unfit& u : GetParam().unfit) EXPECT_EQ(written(u), u.value) << u.reg;
  const auto after = registers();
  for (const auto& [r, v] : before) EXPECT_EQ(after.at(r), v) << "register " << r;
}

TEST_P(UnshownValues, ClosingTextCountsThemApartFromFailures) {
  for (const Unfit& u : GetParam().unfit) set(u, u.value);
  sim::Fault f = testsupport::fault(sim::Fault::bad_crc, 3, 3);
  f.start = GetParam().fail_reg;
  meter().push_fault(f);
  EXPECT_EQ(read(), GetParam().closing_with_failure);
}

// The user's selection or click replaces the words read; a read that fits clears what is left.
TEST_P(UnshownValues, BoxTheUserChangedIsWrittenAsChanged) {
  ASSERT_EQ(read(), "成功!") << "the enable boxes checked, as the meter holds them";
  for (const Unfit& u : GetParam().unfit) set(u, u.value);
  read();
  qt().Option1[1]->click();
  for (const Unfit& u : GetParam().unfit) {
    if (u.box == Unfit::param)
      box(u.row).setCurrentIndex(1);
    else
      qt().Check1[size_t(u.row)]->click();
    qt().Check2[size_t(u.row)]->setChecked(true);
  }
  for (const Unfit& u : GetParam().unfit)
    if (u.box == Unfit::enable) EXPECT_TRUE(qt().Check1[size_t(u.row)]->text().isEmpty()) << "cleared by the click";
  EXPECT_EQ(write(), "成功!");
  for (const Unfit& u : GetParam().unfit) EXPECT_EQ(held(u), u.edited) << u.reg;

  for (const Unfit& u : GetParam().unfit) set(u, u.value);
  read();
  for (const Unfit& u : GetParam().unfit) set(u, u.edited);
  EXPECT_EQ(read(), "成功!");
  for (const Unfit& u : GetParam().unfit) {
    if (u.box == Unfit::enable) EXPECT_TRUE(qt().Check1[size_t(u.row)]->text().isEmpty()) << u.reg;
    else EXPECT_GE(box(u.row).currentIndex(), 0) << u.reg;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, UnshownValues, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// velmar's and korvin's edit fields: rows 13 and 14 a float, rows 40 and 44 a 32-bit integer.
class TypedEditFields : public testsupport::ProgramSettingsFixture {};

// The user types into an edit field as read, by keys, so that the box sees its text edited.
TEST_P(TypedEditFields, TextBroughtBackWritesTheWordsRead) {
  struct Field {
    int row, reg;
    uint32_t held;  // the two registers, high first
    const char* shown;
    const char* keys;  // typed at the start of the text
    bool restored;     // each key taken back with Backspace
    uint32_t sent;
  } fields[] = {
      {13, 66, 0x3b83126f, "0.0", "9", true, 0x3b83126f},          // 0.004, more decimals than shown
      {40, 200, 16777217, "16777217", "9", true, 16777217},        // beyond 2^24: not through a single
      {44, 208, 2147483647, "2147483647", "9", true, 2147483647},  // as a single beyond 32 bits
      {14, 68, 0x3b83126f, "0.0", "1", false, 0x41200000},         // left at "10.0": written as typed
  };
  for (const Field& f : fields) meter().set_long(f.reg, int32_t(f.held));
  read();
  ASSERT_EQ(boxes(), std::vector<QString>{"成功!"});
  qt().Option1[1]->click();
  for (const Field& f : fields) {
    SCOPED_TRACE(f.row);
    QLineEdit& edit = *box(f.row).lineEdit();
    ASSERT_EQ(edit.text(), f.shown);
    QTest::keyClicks(&edit, f.keys);
    EXPECT_EQ(edit.text(), f.keys + QString(f.shown));
    if (f.restored) {
      for (const char* k = f.keys; *k; ++k) QTest::keyClick(&edit, Qt::Key_Backspace);
      EXPECT_EQ(edit.text(), f.shown);
    }
    qt().Check2[size_t(f.row)]->setChecked(true);
  }
  meter().clear_requests();
  seam_->clear();
  write();
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"}) << "no number that cannot travel";
  std::map<int, QByteArray> sent;
  for (const sim::Request& r : requests(16)) sent[r.start] = r.frame.mid(7, 4).toHex();
  for (const Field& f : fields)
    EXPECT_EQ(sent[f.reg], QByteArray::number(f.sent, 16).rightJustified(8, '0')) << f.row;
  EXPECT_EQ(meter().page0_long(200), 16777217);
}

INSTANTIATE_TEST_SUITE_P(Programs, TypedEditFields,
                         ::testing::Combine(::testing::Values(sim::Model::velmar, sim::Model::korvin),
                                            ::testing::Values(LinkMode::serial)),
                         testsupport::program_link_name);

}  // namespace
