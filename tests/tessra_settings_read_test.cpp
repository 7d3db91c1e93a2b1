// tessra's "召测" against the simulated three-phase meter over its pty and over TCP: the three
// alarm rows and 48 parameter rows, identity texts with their two spaces, and the read that ends
// at the first value a box cannot take; frames from the simulator's log.
#include <QCheckBox>
#include <QLabel>
#include <gtest/gtest.h>

#include "link/frames.h"
#include "tests/support/tessra_settings_fixture.h"

using namespace meter;
using testsupport::fault;

namespace {

class TessraSettingsRead : public testsupport::TessraSettingsFixture {};

QByteArray read_frame(int start, int cnt) { return *rd_frame(1, start, cnt); }

TEST_P(TessraSettingsRead, FullReadFillsTheWindow) {
  qt().Check2[1]->setChecked(true);
  qt().Check2[30]->setChecked(false);
  read();

  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
  EXPECT_EQ(qt().Label2[1]->text(), "召测：已处理 51条参数！") << "the last status before the closing box";
  EXPECT_TRUE(qt().Label2[1]->isHidden());

  // One page write, 11 identity reads, 9 alarm reads and 48 parameter reads, row 46 among them.
  const std::vector<sim::Request> sent = meter().requests();
  ASSERT_EQ(sent.size(), 1u + 11u + 9u + 48u);
  EXPECT_EQ(sent[0].frame, *wr_frame(1, 0, 0, put_long(0)));
  std::vector<QByteArray> expected;
  for (int k = 0; k < 11; ++k) expected.push_back(read_frame(2 + 3 * k, 3));
  for (int i = 0; i < 3; ++i)
    for (int off : {0, 2, 4}) expected.push_back(read_frame(156 + 6 * i + off, 2));
  for (int reg = 64; reg <= 146; reg += 2) expected.push_back(read_frame(reg, 2));
  for (int reg : {154, 174, 176, 178, 180, 182}) expected.push_back(read_frame(reg, 2));
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(sent[k + 1].frame.toHex(), expected[k].toHex()) << k;

  QString id;
  for (int k = 0; k < 11; ++k) id += id_blocks()[size_t(k)].label + QString::fromLatin1(meter().identity(k)) + "  ";
  EXPECT_EQ(qt().Label4->text(), id);
  EXPECT_TRUE(id.startsWith("仪表型号:TS-3P4  软件版本:"));

  EXPECT_EQ(qt().Check1[0]->checkState(), Qt::Checked);
  EXPECT_EQ(qt().Check1[2]->checkState(), Qt::Unchecked);
  EXPECT_EQ(qt().Text1[0]->text(), "253.0");
  EXPECT_EQ(qt().Text1[33]->text(), "0.5");
  EXPECT_EQ(qt().Text1[2]->text(), "6900.0");
  struct Shown {
    int row;
    QString text;
  } shown[] = {{12, "关"},      {13, "各分相独立"},    {15, "20.0"},     {21, "25.0"},   {28, "1.01"},
               {32, "1秒"},     {36, "16(总平均功率)"}, {39, "60"},       {44, "电压1"}, {46, "自动"},
               {47, "40A"},     {48, "1(AC)2"},        {52, "启用"},     {53, "三相四线"}, {54, "开"},
               {55, "3"},       {58, "开"},            {59, "5"}};
  for (const Shown& s : shown) EXPECT_EQ(box(s.row).currentText(), s.text) << s.row;
  EXPECT_EQ(box(43).currentIndex(), 1) << "a read selects an entry where the start state had none";

  std::vector<int> kept = {1};
  for (int r = 12; r <= 53; ++r)
    if (r != 30 && r != 46) kept.push_back(r);
  EXPECT_EQ(selected(), kept) << "the read leaves the selection as it was";
}

// A value its box cannot take ends the read with a description: no closing box, the status
// keeps its last count, the rows after it are not read and keep what they showed.
TEST_P(TessraSettingsRead, ValueABoxCannotTakeEndsTheRead) {
  struct Case {
    const char* what;
    int reg;
    int32_t value;
    int last_read;     // register of the last request
    QString status;    // the status line after the read
    int later_row;     // a row after it, which keeps its selection
  } cases[] = {
      {"current range 7", 134, 7, 134, "召测：已处理 38条参数！", 48},
      {"enable state 3", 162, 3, 162, "召测：已处理 1条参数！", 12},
      {"list value above 32767", 64, 40000, 64, "召测：已处理 3条参数！", 13},
      {"negative list value", 154, -1, 154, "召测：已处理 45条参数！", 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    meter().set_long(c.reg, c.value);
    box(c.later_row).setCurrentIndex(1);
    seam_->clear();
    meter().clear_requests();
    read();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0], "成功!");
    EXPECT_TRUE(boxes()[0].contains(QString::number(c.value))) << boxes()[0].toStdString();
    EXPECT_EQ(qt().Label2[1]->text(), c.status);
    EXPECT_EQ(meter().requests().back().start, c.last_read);
    EXPECT_EQ(box(c.later_row).currentIndex(), 1);
    meter().set_long(c.reg, 0);
  }
  seam_->clear();
  read();
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"}) << "the next read runs in full";
}

// A failed read is the value 0 and is counted, as in the one-phase window: it ends nothing.
TEST_P(TessraSettingsRead, FailedReadsAndAnUnreadableIdentityText) {
  meter().push_fault(at(sim::Fault::silence, 5, 1));    // identity text 1
  meter().push_fault(at(sim::Fault::bad_crc, 158, 3));  // row 0's upper limit, all three attempts
  meter().push_fault(at(sim::Fault::bad_crc, 134, 3));  // the current range
  box(47).setCurrentIndex(4);
  read();
  EXPECT_TRUE(qt().Label4->text().startsWith("仪表型号:TS-3P4  软件版本:  硬件版本:H1.10   "))
      << qt().Label4->text().toStdString();
  EXPECT_EQ(qt().Text1[0]->text(), "0");
  EXPECT_EQ(box(47).currentIndex(), 0);
  EXPECT_EQ(box(48).currentText(), "1(AC)2") << "the read went on";
  EXPECT_EQ(boxes(), std::vector<QString>{"召测参数：2个参数失败!"});
}

// Every byte a reply brings is judged, on the network too: a reply with a byte too many is no
// reply. The value read tries again; the identity read has one attempt.
TEST_P(TessraSettingsRead, ReplyWithABytePastItsEnd) {
  for (int start : {2, 68}) {
    sim::Fault f = at(sim::Fault::extra_bytes, start, 1);
    f.bytes = 1;
    meter().push_fault(f);
  }
  read();
  EXPECT_TRUE(qt().Label4->text().startsWith("仪表型号:  软件版本:V2.05   ")) << qt().Label4->text().toStdString();
  EXPECT_EQ(box(14).currentText(), "100.0");
  int tries = 0;
  for (const sim::Request& r : requests(3)) tries += r.start == 68;
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
}

INSTANTIATE_TEST_SUITE_P(Links, TessraSettingsRead, ::testing::Values(LinkMode::serial, LinkMode::network),
                         testsupport::link_mode_name);

}  // namespace
