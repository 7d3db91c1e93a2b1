// tessra's own "召测" cases against the simulated three-phase meter over its pty and over TCP: the
// read that ends at the first value a box cannot take, and a reply with a byte past its end. The
// full read (three alarm rows, 48 parameter rows, identity texts with their two spaces) and failed
// reads run beside velmar's, a row per program, in frm_qt_read_test.cpp.
#include <QLabel>
#include <gtest/gtest.h>

#include "tests/support/tessra_settings_fixture.h"

using namespace meter;

namespace {

class TessraSettingsRead : public testsupport::TessraSettingsFixture {};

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
