/*
 * Builds a main window for tests against a simulated meter. Program and config folders live in a
 * temporary directory, and port discovery offers only the simulator's link. TearDown undoes each
 * of these global settings so the next test starts from the defaults.
 */
#include "tests/support/main_window_fixture.h"

#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "core/program_folder.h"
#include "main/frm_press.h"
#include "main/para_book.h"
#include "main/ports.h"
#include "widgets/curt_button.h"

namespace testsupport {

using namespace meter;

void MainWindowFixture::SetUp() {
  SimFixture::SetUp();
  // The steps below rely on the base fixture, so setup stops when it failed fatally.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(dir_.isValid());
  seam_ = &ScriptSeam::install();
  set_program_folder(dir_.path());
  para::set_config_folder(dir_.filePath("config"));
  // Only the simulator's link is offered, whatever the machine has.
  set_port_enumerator([] { return QStringList(); });
  qputenv("METER_PORTS", QFile::encodeName(meter().link_path()));
  MeterLink::instance().link_mode = LinkMode::serial;
  w_ = start(kVelmar);
}

void MainWindowFixture::TearDown() {
  // The window is destroyed first, before the state it was built on is reset.
  w_.reset();
  frm_press::unload();
  MeterLink::instance().net_disconnect();
  MeterLink::instance().link_mode = LinkMode::serial;
  MeterLink::instance().set_hold_port(false);
  qunsetenv("METER_PORTS");
  set_port_enumerator({});
  set_program_folder(QString());
  para::set_config_folder(QString());
  SimFixture::TearDown();
}

std::unique_ptr<frm_main> MainWindowFixture::start(const Model& model) {
  auto w = std::make_unique<frm_main>(model);
  w->Form_Load();
  return w;
}

bool MainWindowFixture::connect_network() {
  w_->Option1[1]->click();
  w_->Text2[0]->setText("127.0.0.1");
  w_->Text2[1]->setText(QString::number(meter().tcp_port()));
  w_->btnconect_Click();
  // The connect button's caption changing to the connected-state label is taken as the connection
  // being made, waited for up to five seconds.
  return QTest::qWaitFor([&] { return w_->btnconect->text() == "断开"; }, 5000);
}

}  // namespace testsupport
