#include <QApplication>
#include <gtest/gtest.h>

#include "link/link.h"
#include "main/frm_press.h"
#include "widgets/kept_presses.h"

namespace {

// The link, the busy dialog and the kept presses live as long as the process: each test starts
// with them as a program starts, whatever the test before it left, so that any order passes.
class FreshProcessState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    meter::frm_press::unload();
    meter::KeptPresses::instance().drop(nullptr);  // those of windows that went unclosed
    meter::MeterLink& link = meter::MeterLink::instance();
    link.set_port_keeper(nullptr);
    link.set_hold_port(false);
    link.link_mode = meter::LinkMode::serial;
    link.com_set = {1, 0, 9600, 0, 0, 0};
  }
};

}  // namespace

// Every test runs inside a Qt application so widgets, sockets and timers work.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
  return RUN_ALL_TESTS();
}
