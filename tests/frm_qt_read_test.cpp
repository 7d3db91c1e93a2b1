// "召测" of the settings window against the simulated meter over its pty and over TCP: the page
// write, the identity line, the alarm and parameter rows, the math-item rule, failures and the
// closing texts; frames from the simulator's log.
#include <QCheckBox>
#include <QLabel>
#include <QSerialPort>
#include <QTimer>
#include <gtest/gtest.h>

#include "link/frames.h"
#include "settings/value_boxes.h"
#include "tests/support/settings_window_fixture.h"

using namespace meter;
using testsupport::fault;

namespace {

class SettingsRead : public testsupport::SettingsWindowFixture {};

QByteArray read_frame(int start, int cnt) { return *rd_frame(1, start, cnt); }

TEST_P(SettingsRead, FullReadFillsTheWindow) {
  qt().Check2[0]->setChecked(true);
  qt().Check2[20]->setChecked(false);
  read();

  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
  EXPECT_EQ(qt().Label2[1]->text(), "召测：已处理 45条参数！") << "the last status before the closing box";
  EXPECT_TRUE(qt().Label2[1]->isHidden());

  // One page write, 11 identity reads of three registers, 69 value reads of two.
  const std::vector<sim::Request> sent = meter().requests();
  ASSERT_EQ(sent.size(), 81u);
  EXPECT_EQ(sent[0].frame, *wr_frame(1, 0, 0, put_long(0)));
  std::vector<QByteArray> expected;
  for (int k = 0; k < 11; ++k) expected.push_back(read_frame(2 + 3 * k, 3));
  for (int i = 0; i < 12; ++i)
    for (int off : {0, 2, 4}) expected.push_back(read_frame(128 + 6 * i + off, 2));
  for (const ParamRow& p : qt().map().params) expected.push_back(read_frame(p.reg, 2));
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(sent[k + 1].frame.toHex(), expected[k].toHex()) << k;

  QString id;
  for (int k = 0; k < 11; ++k) id += id_blocks()[size_t(k)].label + QString::fromLatin1(meter().identity(k));
  EXPECT_EQ(qt().Label4->text(), id);

  EXPECT_EQ(qt().Check1[0]->checkState(), Qt::Checked);
  EXPECT_EQ(qt().Check1[2]->checkState(), Qt::Unchecked);
  EXPECT_EQ(qt().Text1[0]->text(), "253.0");
  EXPECT_EQ(qt().Text1[32]->text(), "207.0");
  EXPECT_EQ(qt().Text1[37]->text(), "0.85");
  EXPECT_EQ(box(13).currentText(), "100.0");
  EXPECT_EQ(box(16).currentText(), "1.25");
  EXPECT_EQ(box(18).currentText(), "1秒");
  EXPECT_EQ(box(22).currentText(), "7(A+B)");
  EXPECT_EQ(box(25).currentText(), "60");
  EXPECT_EQ(box(33).currentText(), "40A");
  EXPECT_EQ(box(43).currentIndex(), 1) << "a read selects row 43's entry";

  // The read leaves the selection as it was.
  for (int i = 0; i <= 44; ++i)
    EXPECT_EQ(qt().Check2[size_t(i)]->isChecked(), i == 0 || (i >= 12 && i <= 38 && i != 20)) << i;
}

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

TEST_P(SettingsRead, IdentityLineWithAnUnreadableBlock) {
  meter().push_fault(at(sim::Fault::silence, 5, 1));
  read();
  EXPECT_TRUE(qt().Label4->text().startsWith("仪表型号:" + QString::fromLatin1(meter().identity(0)) +
                                              "软件版本:  硬件版本:"))
      << qt().Label4->text().toStdString();
  EXPECT_EQ(requests(3).size(), 11u + 69u) << "one attempt only";
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"}) << "an identity text is not counted";
}

TEST_P(SettingsRead, FailedReadsShowZeroAndAreCounted) {
  meter().push_fault(at(sim::Fault::bad_crc, 130, 3));  // row 0's upper limit, all three attempts
  meter().push_fault(at(sim::Fault::bad_crc, 196, 3));  // row 11's upper limit
  meter().push_fault(at(sim::Fault::bad_crc, 64, 3));   // a list row
  box(12).setCurrentIndex(1);
  read();
  EXPECT_EQ(qt().Text1[0]->text(), "0");
  EXPECT_EQ(qt().Text1[11]->text(), "0");
  EXPECT_EQ(qt().Text1[32]->text(), "207.0");
  EXPECT_EQ(box(12).currentIndex(), 0) << "a failed read is the value 0";
  EXPECT_EQ(boxes(), std::vector<QString>{"召测参数：3个参数失败!"});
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
