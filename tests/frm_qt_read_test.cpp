// "召测" of the settings window against the simulated meter over its pty and over TCP: the page
// write, the identity line, the alarm and parameter rows, the math-item rule, failures and the
// closing texts; frames from the simulator's log. The full read and failed reads run over velmar
// and tessra, a row per program; tessra's own cases are in tessra_settings_read_test.cpp.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPort>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "link/frames.h"
#include "settings/value_boxes.h"
#include "tests/support/combo_view.h"
#include "tests/support/qstring_print.h"
#include "tests/support/settings_window_fixture.h"

using namespace meter;
using testsupport::fault;
using testsupport::first_shown;
using testsupport::pick;
using testsupport::rows_between;

namespace {

QByteArray read_frame(int start, int cnt) { return *rd_frame(1, start, cnt); }

// The steps velmar and tessra share, a row per program.
class ProgramSettingsRead : public testsupport::ProgramSettingsFixture {};

// Registers first to last, two apart: one value read each.
struct Span {
  int first, last;
};

// Rows `before`, then rows first to last without `gone`.
std::vector<int> selection(std::vector<int> before, int first, int last, std::initializer_list<int> gone) {
  for (int r : rows_between(first, last))
    if (std::find(gone.begin(), gone.end(), r) == gone.end()) before.push_back(r);
  return before;
}

struct FullRead {
  sim::Model model;
  int select, unselect;   // rows whose selection the user changes before the read
  QString status;         // the status line's last count
  size_t requests;        // page write, identity, alarm and value reads
  int alarm_reg;          // alarm rows of three values each, six registers apart
  int alarms;
  std::vector<Span> values;  // the parameter rows' reads, in order
  QString id_suffix;         // after each identity text
  QString id_start;
  std::vector<std::pair<int, QString>> limits;  // `Text1` index and its text
  std::vector<std::pair<int, QString>> shown;   // a value box's row and its text
  std::vector<int> kept;                        // the selection after the read
};

TEST_P(ProgramSettingsRead, FullReadFillsTheWindow) {
  const FullRead rows[] = {
      {.model = sim::Model::velmar,
       .select = 0,
       .unselect = 20,
       .status = "召测：已处理 45条参数！",
       .requests = 81u,
       .alarm_reg = 128,
       .alarms = 12,
       .values = {{64, 116}, {126, 126}, {200, 208}},
       .id_suffix = "",
       .id_start = "仪表型号:VM-1C1软件版本:",
       .limits = {{0, "253.0"}, {32, "207.0"}, {37, "0.85"}},
       .shown = {{13, "100.0"}, {16, "1.25"}, {18, "1秒"}, {22, "7(A+B)"}, {25, "60"}, {33, "40A"}},
       .kept = selection({0}, 12, 38, {20})},
      {.model = sim::Model::tessra,
       .select = 1,
       .unselect = 30,
       .status = "召测：已处理 51条参数！",
       .requests = 1u + 11u + 9u + 48u,
       .alarm_reg = 156,
       .alarms = 3,
       .values = {{64, 146}, {154, 154}, {174, 182}},  // row 46 among them, hidden and unselected
       .id_suffix = "  ",
       .id_start = "仪表型号:TS-3P4  软件版本:",
       .limits = {{0, "253.0"}, {33, "0.5"}, {2, "6900.0"}},
       .shown = {{12, "关"}, {13, "各分相独立"}, {15, "20.0"}, {21, "25.0"}, {28, "1.01"}, {32, "1秒"},
                 {36, "16(总平均功率)"}, {39, "60"}, {44, "电压1"}, {46, "自动"}, {47, "40A"}, {48, "1(AC)2"},
                 {52, "启用"}, {53, "三相四线"}, {54, "开"}, {55, "3"}, {58, "开"}, {59, "5"}},
       .kept = selection({1}, 12, 53, {30, 46})},
  };
  const FullRead& r = row_of(rows);
  qt().Check2[size_t(r.select)]->setChecked(true);
  qt().Check2[size_t(r.unselect)]->setChecked(false);
  read();

  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
  EXPECT_EQ(qt().Label2[1]->text(), r.status) << "the last status before the closing box";
  EXPECT_TRUE(qt().Label2[1]->isHidden());

  // One page write, 11 identity reads of three registers, then the value reads of two.
  const std::vector<sim::Request> sent = meter().requests();
  ASSERT_EQ(sent.size(), r.requests);
  EXPECT_EQ(sent[0].frame, *wr_frame(1, 0, 0, put_long(0)));
  std::vector<QByteArray> expected;
  for (int k = 0; k < 11; ++k) expected.push_back(read_frame(2 + 3 * k, 3));
  for (int i = 0; i < r.alarms; ++i)
    for (int off : {0, 2, 4}) expected.push_back(read_frame(r.alarm_reg + 6 * i + off, 2));
  for (const Span& s : r.values)
    for (int reg = s.first; reg <= s.last; reg += 2) expected.push_back(read_frame(reg, 2));
  ASSERT_EQ(expected.size() + 1, r.requests);
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(sent[k + 1].frame.toHex(), expected[k].toHex()) << k;

  QString id;
  for (int k = 0; k < 11; ++k)
    id += id_blocks()[size_t(k)].label + QString::fromLatin1(meter().identity(k)) + r.id_suffix;
  EXPECT_EQ(qt().Label4->text(), id);
  EXPECT_TRUE(id.startsWith(r.id_start)) << id.toStdString();

  EXPECT_EQ(qt().Check1[0]->checkState(), Qt::Checked);
  EXPECT_EQ(qt().Check1[2]->checkState(), Qt::Unchecked);
  for (const auto& [i, text] : r.limits) EXPECT_EQ(qt().Text1[size_t(i)]->text(), text) << i;
  for (const auto& [row, text] : r.shown) EXPECT_EQ(box(row).currentText(), text) << row;
  EXPECT_EQ(box(43).currentIndex(), 1) << "a read selects an entry where the start state had none";

  EXPECT_EQ(selected(), r.kept) << "the read leaves the selection as it was";
}

// A failed read is the value 0 and is counted: it ends nothing. tessra's row also fails an
// identity text in the same read, which is not counted.
struct FailedReads {
  sim::Model model;
  std::vector<sim::Fault> faults;
  int list_row, list_index;  // a list row whose read fails, showing this entry before
  QString id_start;          // the identity line's start after the read
  std::vector<std::pair<int, QString>> limits;  // `Text1` index and its text
  std::vector<std::pair<int, QString>> shown;   // a later value box: the read went on
  QString closing;
};

TEST_P(ProgramSettingsRead, FailedReadsShowZeroAndAreCounted) {
  using K = sim::Fault::Kind;
  const FailedReads rows[] = {
      {.model = sim::Model::velmar,
       .faults = {at(K::bad_crc, 130, 3),  // row 0's upper limit, all three attempts
                  at(K::bad_crc, 196, 3),  // row 11's upper limit
                  at(K::bad_crc, 64, 3)},  // a list row
       .list_row = 12,
       .list_index = 1,
       .id_start = "仪表型号:VM-1C1软件版本:V2.13 硬件版本:",
       .limits = {{0, "0"}, {11, "0"}, {32, "207.0"}},
       .shown = {},
       .closing = "召测参数：3个参数失败!"},
      {.model = sim::Model::tessra,
       .faults = {at(K::silence, 5, 1),     // identity text 1
                  at(K::bad_crc, 158, 3),   // row 0's upper limit, all three attempts
                  at(K::bad_crc, 134, 3)},  // the current range
       .list_row = 47,
       .list_index = 4,
       .id_start = "仪表型号:TS-3P4  软件版本:  硬件版本:H1.10   ",
       .limits = {{0, "0"}},
       .shown = {{48, "1(AC)2"}},
       .closing = "召测参数：2个参数失败!"},
  };
  const FailedReads& r = row_of(rows);
  for (const sim::Fault& f : r.faults) meter().push_fault(f);
  box(r.list_row).setCurrentIndex(r.list_index);
  read();
  EXPECT_TRUE(qt().Label4->text().startsWith(r.id_start)) << qt().Label4->text().toStdString();
  for (const auto& [i, text] : r.limits) EXPECT_EQ(qt().Text1[size_t(i)]->text(), text) << i;
  EXPECT_EQ(box(r.list_row).currentIndex(), 0) << "a failed read is the value 0";
  for (const auto& [row, text] : r.shown) EXPECT_EQ(box(row).currentText(), text) << "the read went on";
  EXPECT_EQ(boxes(), std::vector<QString>{r.closing});
}

// A pick of the entry the box already shows leaves its text at its start, as a read does: a list
// row whose entry the read selected, and an edit field with a list whose entry the user picked.
TEST_P(ProgramSettingsRead, PickOfTheEntryShownShowsItsStart) {
  struct Pick {
    int row, entry;
    bool wide = false;  // wider than its box: its start is out of view unless shown
  };
  struct Picks {
    sim::Model model;
    int reg, held;  // the list row's value in the meter
    std::vector<Pick> picks;
  };
  const Picks rows[] = {
      {sim::Model::velmar, 204, 1, {{42, 1}, {16, 1}}},  // "合格不合格模式", "三相三线，二元件"
      {sim::Model::tessra, 112, 1, {{36, 1, true}}},     // "1(第一相电压波峰系数) "
  };
  const Picks& r = row_of(rows);
  meter().set_long(r.reg, r.held);
  read();
  ASSERT_EQ(boxes(), std::vector<QString>{"成功!"});
  for (const Pick& p : r.picks) {
    SCOPED_TRACE(p.row);
    QLineEdit& edit = *box(p.row).lineEdit();
    for (int k = 0; k < 2; ++k) {  // the second pick is of the entry shown
      ASSERT_NO_FATAL_FAILURE(pick(box(p.row), p.entry));
      ASSERT_EQ(box(p.row).currentIndex(), p.entry);
      EXPECT_EQ(edit.text(), box(p.row).itemText(p.entry));
      if (p.wide) EXPECT_GT(edit.fontMetrics().horizontalAdvance(edit.text()), edit.width());
      EXPECT_EQ(edit.cursorPosition(), 0) << k;
      EXPECT_EQ(first_shown(edit), 0) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramSettingsRead,
                         ::testing::Combine(::testing::Values(sim::Model::velmar, sim::Model::tessra),
                                            ::testing::Values(LinkMode::serial, LinkMode::network)),
                         testsupport::program_link_name);

// velmar's own.
class SettingsRead : public testsupport::SettingsWindowFixture {};

TEST_P(SettingsRead, GreyedEnableBoxAndValuesABoxCannotTake) {
  meter().set_long(134, 2);  // alarm row 1 greyed
  meter().set_long(140, 3);  // not a check state: row 2 keeps its state and shows the number
  qt().Check1[2]->setCheckState(Qt::Checked);
  meter().set_long(64, 5);  // a two-entry list: no entry, the number as its text
  box(12).setCurrentIndex(1);
  read();
  EXPECT_EQ(qt().Check1[1]->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(qt().Check1[2]->checkState(), Qt::Checked);
  EXPECT_EQ(qt().Check1[2]->text(), "3");
  EXPECT_EQ(box(12).currentIndex(), -1) << "not the earlier selection as if read";
  EXPECT_EQ(box(12).currentText(), "5");
  EXPECT_EQ(boxes(), std::vector<QString>{"召测参数：2个参数无法显示!"}) << "counted as no failure";
}

TEST_P(SettingsRead, MathItemsByTheirCode) {
  struct Case {
    int32_t code;
    int index;  // -1: no entry, the code as the box's text
  } cases[] = {{7, 2}, {1, 0}, {4, 1}, {13, 8}, {2, -1}, {5, -1}, {6, -1}, {0, -1}, {-1, -1}};
  for (const Case& c : cases) {
    box(22).setCurrentIndex(3);
    meter().set_long(84, c.code);
    read();
    EXPECT_EQ(box(22).currentIndex(), c.index) << c.code;
    if (c.index < 0) EXPECT_EQ(box(22).placeholderText(), QString::number(c.code));
  }
}

// A read leaves every text at its start: a list box whose entry the read selects again, with the
// user's cursor at its end, and a limit field holding a number wider than the field.
TEST_P(SettingsRead, TextsReadShowTheirStart) {
  meter().set_long(204, 1);         // row 42 "合格不合格模式"
  meter().set_float(130, 3.4e38f);  // alarm row 0's upper limit
  read();
  QLineEdit& entry = *box(42).lineEdit();
  ASSERT_EQ(box(42).currentIndex(), 1);
  QTest::keyClick(&entry, Qt::Key_End);
  ASSERT_EQ(entry.cursorPosition(), entry.text().size());
  read();
  EXPECT_EQ(box(42).currentIndex(), 1) << "the entry already shown";
  EXPECT_EQ(entry.cursorPosition(), 0);

  const QLineEdit& limit = *qt().Text1[0];
  EXPECT_TRUE(limit.text().startsWith("34000")) << limit.text().toStdString();
  ASSERT_GT(limit.fontMetrics().horizontalAdvance(limit.text()), limit.width()) << "wider than the field";
  EXPECT_EQ(limit.cursorPosition(), 0);
}

TEST_P(SettingsRead, IdentityLineWithAnUnreadableBlock) {
  meter().push_fault(at(sim::Fault::silence, 5, 1));
  read();
  EXPECT_TRUE(qt().Label4->text().startsWith("仪表型号:" + QString::fromLatin1(meter().identity(0)) +
                                              "软件版本:  硬件版本:"))
      << qt().Label4->text().toStdString();
  EXPECT_EQ(requests(3).size(), 11u + 69u) << "one attempt only";
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"}) << "an identity text is not counted";
}

TEST_P(SettingsRead, FailedPageWriteEndsTheRead) {
  meter().push_fault(fault(sim::Fault::bad_crc, 16, 1));
  read();
  EXPECT_EQ(boxes(), std::vector<QString>{"锁定0页数据失败！"});
  EXPECT_EQ(meter().requests().size(), 1u);
  EXPECT_TRUE(qt().Label4->text().isEmpty());
  EXPECT_TRUE(qt().Label2[1]->isHidden());
}

// The port is opened in either link mode: a port that cannot be opened ends the run before
// anything is sent, with the port's own description.
TEST_P(SettingsRead, PortThatCannotBeOpened) {
  QSerialPort holder(meter().link_path());
  ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
  read();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_FALSE(boxes()[0].isEmpty());
  EXPECT_NE(boxes()[0], "锁定0页数据失败！");
  holder.close();

  auto& com_set = MeterLink::instance().com_set;
  const int32_t port = com_set[1];
  com_set[1] = 0;
  write();
  com_set[1] = port;
  EXPECT_EQ(boxes().back(), link_error::no_port);
  EXPECT_TRUE(meter().requests().empty());
  EXPECT_FALSE(MeterLink::instance().port_open());

  bool open_during = false;
  QTimer::singleShot(0, &qt(), [&] { open_during = MeterLink::instance().port_open(); });
  read();
  EXPECT_EQ(boxes().back(), "成功!");
  EXPECT_TRUE(open_during);
  EXPECT_FALSE(MeterLink::instance().port_open()) << "closed after the run";
}

INSTANTIATE_TEST_SUITE_P(Links, SettingsRead, ::testing::Values(LinkMode::serial, LinkMode::network),
                         testsupport::link_mode_name);

}  // namespace
