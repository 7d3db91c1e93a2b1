/*
 * Prepares the shared settings-window fixture. SetUp keeps the fixture's velmar main window unless
 * the run's program differs, connects over TCP on network runs, clears the simulator log, then
 * loads and shows the settings window. The helpers filter the log by function code, list the
 * checked rows, collect the seam's box texts and name the parameterized runs.
 */
#include "tests/support/settings_window_fixture.h"

#include <QCheckBox>

#include "settings/frm_qt.h"

namespace testsupport {

using namespace meter;

void SettingsWindowBase::SetUp() {
  MainWindowFixture::SetUp();
  if (HasFatalFailure()) return;
  // Compared by address with the model table, so any program other than velmar starts its own
  // window.
  if (&program() != &w_->model()) w_ = start(program());
  if (network()) ASSERT_TRUE(connect_network());
  meter().clear_requests();
  qt_ = &frm_qt::load(w_->model());
  qt_->show();
}

void SettingsWindowBase::TearDown() {
  if (frm_qt* w = frm_qt::loaded()) w->close();
  MainWindowFixture::TearDown();
}

std::vector<int> SettingsWindowBase::selected() const {
  std::vector<int> rows;
  // Entries of Check2 may be null and are skipped; the index itself is the row number returned.
  for (size_t i = 0; i < qt_->Check2.size(); ++i)
    if (qt_->Check2[i] && qt_->Check2[i]->isChecked()) rows.push_back(int(i));
  return rows;
}

std::vector<sim::Request> SettingsWindowBase::requests(int function) const {
  std::vector<sim::Request> out;
  for (const sim::Request& r : meter_->requests())
    if (r.function == function) out.push_back(r);
  return out;
}

std::vector<QString> SettingsWindowBase::boxes() const {
  std::vector<QString> out;
  for (const ScriptSeam::Asked& a : seam_->asked()) out.push_back(a.text);
  return out;
}

sim::Fault SettingsWindowBase::at(sim::Fault::Kind kind, int start, int count) {
  // A fault on function 3 narrowed to reads starting at register start.
  sim::Fault f = fault(kind, 3, count);
  f.start = start;
  return f;
}

const Model& ProgramSettingsFixture::program() const {
  switch (model()) {
    case sim::Model::velmar: return kVelmar;
    case sim::Model::tessra: return kTessra;
    case sim::Model::korvin: return kKorvin;
  }
  // Reached only for a model outside the three cases; it falls back to velmar.
  return kVelmar;
}

namespace {
const char* link_name(LinkMode mode) { return mode == LinkMode::serial ? "serial" : "network"; }
}  // namespace

std::string link_mode_name(const ::testing::TestParamInfo<LinkMode>& info) { return link_name(info.param); }

std::string program_link_name(const ::testing::TestParamInfo<std::tuple<sim::Model, LinkMode>>& info) {
  return std::string(sim::model_name(std::get<0>(info.param))) + "_" + link_name(std::get<1>(info.param));
}

std::vector<int> rows_between(int first, int last) {
  std::vector<int> rows;
  // Both ends inclusive; empty when first > last.
  for (int i = first; i <= last; ++i) rows.push_back(i);
  return rows;
}

}  // namespace testsupport
