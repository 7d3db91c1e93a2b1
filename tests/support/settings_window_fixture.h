#pragma once
// A program's settings window loaded over its main window, against the simulated meter over its
// pty or over TCP, with the script seam answering its boxes. velmar by default; another program
// names its table and its meter.
#include <gtest/gtest.h>

#include <vector>

#include "settings/frm_qt.h"
#include "settings/value_boxes.h"
#include "tests/support/main_window_fixture.h"
#include "widgets/curt_button.h"

namespace testsupport {

class SettingsWindowFixture : public MainWindowFixture, public ::testing::WithParamInterface<meter::LinkMode> {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual const meter::Model& program() const { return meter::kVelmar; }
  bool network() const { return GetParam() == meter::LinkMode::network; }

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

// Parameter: the link mode, named "serial" or "network".
std::string link_mode_name(const ::testing::TestParamInfo<meter::LinkMode>& info);

std::vector<int> rows_between(int first, int last);

}  // namespace testsupport
