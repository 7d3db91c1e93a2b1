#pragma once
// A program's settings window loaded over its main window, against the simulated meter over its
// pty or over TCP, with the script seam answering its boxes. `SettingsWindowFixture` runs velmar
// over each link mode (another program names its table and its meter); `ProgramSettingsFixture`
// runs each program of a table over each link mode, for a test whose steps the programs share.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "settings/frm_qt.h"
#include "settings/value_boxes.h"
#include "tests/support/main_window_fixture.h"
#include "widgets/curt_button.h"

namespace testsupport {

class SettingsWindowBase : public MainWindowFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual const meter::Model& program() const = 0;
  virtual meter::LinkMode link() const = 0;
  bool network() const { return link() == meter::LinkMode::network; }

  meter::frm_qt& qt() { return *qt_; }
  meter::ValueBox& box(int row) { return *qt_->Combo2[size_t(row - 11)]; }
  void read() { qt_->CurtButton1[0]->click(); }
  void write() { qt_->CurtButton1[1]->click(); }
  // The rows whose selection box is checked, in order.
  std::vector<int> selected() const;
  // The simulator's log since the last clear, by function code.
  std::vector<sim::Request> requests(int function) const;
  // The boxes shown since the last clear, their texts in order.
  std::vector<QString> boxes() const;
  // A read fault on the next `count` requests from register `start`.
  static sim::Fault at(sim::Fault::Kind kind, int start, int count);

  meter::frm_qt* qt_ = nullptr;
};

class SettingsWindowFixture : public SettingsWindowBase, public ::testing::WithParamInterface<meter::LinkMode> {
 protected:
  const meter::Model& program() const override { return meter::kVelmar; }
  meter::LinkMode link() const override { return GetParam(); }
};

// Parameter: the program (by its simulated meter) and the link mode.
class ProgramSettingsFixture : public SettingsWindowBase,
                               public ::testing::WithParamInterface<std::tuple<sim::Model, meter::LinkMode>> {
 protected:
  sim::Options options() const override { return sim_options(model()); }
  const meter::Model& program() const override;
  meter::LinkMode link() const override { return std::get<1>(GetParam()); }
  sim::Model model() const { return std::get<0>(GetParam()); }

  // This run's row of a table with a row per program (each row names its `model`).
  template <class Row, size_t N>
  const Row& row_of(const Row (&rows)[N]) const {
    for (const Row& r : rows)
      if (r.model == model()) return r;
    throw std::logic_error(std::string("no row for ") + sim::model_name(model()));
  }
};

// Parameter: the link mode, named "serial" or "network".
std::string link_mode_name(const ::testing::TestParamInfo<meter::LinkMode>& info);
// Parameter: the program and the link mode, named as "tessra_network".
std::string program_link_name(const ::testing::TestParamInfo<std::tuple<sim::Model, meter::LinkMode>>& info);

std::vector<int> rows_between(int first, int last);

}  // namespace testsupport
