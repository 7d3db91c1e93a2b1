#include "tests/support/settings_window_fixture.h"

#include "settings/frm_qt.h"

namespace testsupport {

using namespace meter;

void SettingsWindowFixture::SetUp() {
  MainWindowFixture::SetUp();
  if (HasFatalFailure()) return;
  if (network()) ASSERT_TRUE(connect_network());
  meter().clear_requests();
  qt_ = &frm_qt::get(w_->model());
  qt_->show();
}

void SettingsWindowFixture::TearDown() {
  if (frm_qt* w = frm_qt::loaded()) w->close();
  MainWindowFixture::TearDown();
}

std::vector<sim::Request> SettingsWindowFixture::requests(int function) const {
  std::vector<sim::Request> out;
  for (const sim::Request& r : meter_->requests())
    if (r.function == function) out.push_back(r);
  return out;
}

std::vector<QString> SettingsWindowFixture::boxes() const {
  std::vector<QString> out;
  for (const ScriptSeam::Asked& a : seam_->asked()) out.push_back(a.text);
  return out;
}

std::string link_mode_name(const ::testing::TestParamInfo<LinkMode>& info) {
  return info.param == LinkMode::serial ? "serial" : "network";
}

}  // namespace testsupport
