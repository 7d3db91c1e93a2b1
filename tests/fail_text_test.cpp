// Fixed failure texts with the error's description on a second line: a missing port or a
// missing connection must not look like a silent meter.
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "link/result.h"
#include "main/frm_main.h"
#include "main/frm_press.h"
#include "tests/support/main_window_fixture.h"
#include "widgets/dialogs/script_seam.h"

using namespace meter;

namespace {

TEST(FailText, DescriptionOnlyWhenTheTransactionCouldNotBeCarriedOut) {
  struct Case {
    const char* fixed;
    Status status;
    const char* description;
    const char* shown;
  };
  const Case cases[] = {
      {"锁定0页数据失败！", Status::error, "No such file or directory", "锁定0页数据失败！\nNo such file or directory"},
      {"锁定0页数据失败！", Status::no_reply, "", "锁定0页数据失败！"},
      {"锁定0页数据失败！", Status::bad_reply, "", "锁定0页数据失败！"},
      {"锁定0页数据失败！", Status::error, "", "锁定0页数据失败！"},
      {"锁定0页数据失败！", Status::busy, "通讯忙", "锁定0页数据失败！"},
      {"锁定0页数据失败！", Status::aborted, "通讯已中止", "锁定0页数据失败！"},
      // A text that ends in a line break gets no second one.
      {"召测页面信息失败！\n\r", Status::error, "网络未连接", "召测页面信息失败！\n\r网络未连接"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(fail_text(QString::fromUtf8(c.fixed), c.status, QString::fromUtf8(c.description)),
              QString::fromUtf8(c.shown));
  }
  SetResult w;
  w.status = Status::error;
  w.error = QStringLiteral("Permission denied");
  EXPECT_EQ(fail_text(QStringLiteral("锁定0页数据失败！"), w), QStringLiteral("锁定0页数据失败！\nPermission denied"));
  TxResult r;
  r.status = Status::no_reply;
  EXPECT_EQ(fail_text(QStringLiteral("召测静态参数:失败!"), r), QStringLiteral("召测静态参数:失败!"));
}

// The main window's boxes when the port in the list is no device, or the network link has no
// connection.
class MainWindowFailText : public testsupport::MainWindowFixture {
 protected:
  void start_with_port(const QByteArray& device) {
    w_.reset();
    qputenv("METER_PORTS", device);
    w_ = start(kVelmar);
  }
  // What the link reports for the main window's page write, as the box should show it.
  QString description() { return w_->lock_set(0).error; }
};

TEST_F(MainWindowFailText, MissingPortShowsWhyTheReadingFailed) {
  start_with_port("/dev/ttyUSB7");
  const QString why = description();
  ASSERT_FALSE(why.isEmpty());

  w_->Check1->setChecked(false);
  w_->Command1_Click(0);  // "召测数据"
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(seam_->asked()[0].text, QStringLiteral("锁定0页数据失败！\n") + why);

  w_->pt_call();
  ASSERT_NE(frm_press::loaded(), nullptr);
  EXPECT_EQ(frm_press::loaded()->status(), QStringLiteral("召测静态参数:失败!\n") + why);
  const QLabel* label = frm_press::loaded()->Label2;
  const QRect lines = QFontMetrics(label->font())
                          .boundingRect(label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap, label->text());
  EXPECT_TRUE(label->contentsRect().contains(lines)) << "both lines readable";
  EXPECT_TRUE(meter().requests().empty());
}

TEST_F(MainWindowFailText, NetworkWithoutConnection) {
  w_->Option1[1]->click();  // "网口", not connected
  ASSERT_EQ(MeterLink::instance().link_mode, LinkMode::network);
  const QString why = description();
  ASSERT_FALSE(why.isEmpty());
  EXPECT_FALSE(w_->page_check());
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(seam_->asked()[0].text, QStringLiteral("锁定0页数据失败！\n") + why);
}

TEST_F(MainWindowFailText, SilentMeterKeepsTheTextsAlone) {
  meter().push_fault(testsupport::fault(sim::Fault::silence, 0, 4));
  w_->Check1->setChecked(false);
  w_->Command1_Click(0);
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(seam_->asked()[0].text, QStringLiteral("锁定0页数据失败！"));
  w_->pt_call();
  ASSERT_NE(frm_press::loaded(), nullptr);
  EXPECT_EQ(frm_press::loaded()->status(), QStringLiteral("召测静态参数:失败!"));
}

}  // namespace
