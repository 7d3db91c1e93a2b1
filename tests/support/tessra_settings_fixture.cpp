/*
 * Prepares tessra's settings window. SetUp always starts tessra's main window, connects over TCP
 * when the parameter is network, clears the simulator log, then shows the settings window. The
 * helpers filter the log by function code, list the checked rows and collect the texts of the
 * boxes the seam answered.
 */
#include "tests/support/tessra_settings_fixture.h"

#include <QCheckBox>

#include "apps/tessra/tables.h"

namespace testsupport {

using namespace meter;

void TessraSettingsFixture::SetUp() {
  MainWindowFixture::SetUp();
  if (HasFatalFailure()) return;
  // Unlike SettingsWindowBase::SetUp, the window is replaced without comparing programs.
  w_ = start(kTessra);
  if (GetParam() == LinkMode::network) ASSERT_TRUE(connect_network());
  meter().clear_requests();
  // Takes the window through frm_qt::get, where the base fixture uses frm_qt::load.
  qt_ = &frm_qt::get(w_->model());
  qt_->show();
}

void TessraSettingsFixture::TearDown() {
  if (frm_qt* w = frm_qt::loaded()) w->close();
  MainWindowFixture::TearDown();
}

std::vector<int> TessraSettingsFixture::selected() const {
  std::vector<int> rows;
  for (size_t i = 0; i < qt_->Check2.size(); ++i)
    if (qt_->Check2[i] && qt_->Check2[i]->isChecked()) rows.push_back(int(i));
  return rows;
}

std::vector<sim::Request> TessraSettingsFixture::requests(int function) const {
  std::vector<sim::Request> out;
  for (const sim::Request& r : meter_->requests())
    if (r.function == function) out.push_back(r);
  return out;
}

std::vector<QString> TessraSettingsFixture::boxes() const {
  std::vector<QString> out;
  for (const ScriptSeam::Asked& a : seam_->asked()) out.push_back(a.text);
  return out;
}

std::vector<int> rows_between(int first, int last) {
  std::vector<int> rows;
  // Both ends inclusive; empty when first > last.
  for (int i = first; i <= last; ++i) rows.push_back(i);
  return rows;
}

}  // namespace testsupport
