#include "tests/support/settings_window_fixture.h"

#include <QCheckBox>

#include "settings/frm_qt.h"

namespace testsupport {

using namespace meter;

void SettingsWindowFixture::SetUp() {
  MainWindowFixture::SetUp();
  if (HasFatalFailure()) return;
  if (&program() != &w_->model()) w_ = start(program());
  if (network()) ASSERT_TRUE(connect_network());
  meter().clear_requests();
  qt_ = &frm_qt::get(w_->model());
  qt_->show();
}

void SettingsWindowFixture::TearDown() {
  if (frm_qt* w = frm_qt::loaded()) w->close();
  MainWindowFixture::TearDown();
}

std::vector<int> SettingsWindowFixture::selected() const {
  std::vector<int> rows;
  for (size_t i = 0; i < qt_->Check2.size(); ++i)
    if (qt_->Check2[i] && qt_->Check2[i]->isChecked()) rows.push_back(int(i));
  return rows;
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

sim::Fault SettingsWindowFixture::at(sim::Fault::Kind kind, int start, int count) {
  sim::Fault f = fault(kind, 3, count);
  f.start = start;
  return f;
}

std::string link_mode_name(const ::testing::TestParamInfo<LinkMode>& info) {
  return info.param == LinkMode::serial ? "serial" : "network";
}

std::vector<int> rows_between(int first, int last) {
  std::vector<int> rows;
  for (int i = first; i <= last; ++i) rows.push_back(i);
  return rows;
}

}  // namespace testsupport
