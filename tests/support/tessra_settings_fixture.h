#pragma once
// tessra's settings window loaded over its main window, against the simulated three-phase meter
// over its pty or over TCP, with the script seam answering its boxes.
#include <gtest/gtest.h>

#include <vector>

#include "settings/frm_qt.h"
#include "settings/value_boxes.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/settings_window_fixture.h"
#include "widgets/curt_button.h"

namespace testsupport {

class TessraSettingsFixture : public MainWindowFixture, public ::testing::WithParamInterface<meter::LinkMode> {
 protected:
  void SetUp() override;
  void TearDown() override;
  sim::Options options() const override { return sim_options(sim::Model::tessra); }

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

  meter::frm_qt* qt_ = nullptr;
};

std::vector<int> rows_between(int first, int last);

}  // namespace testsupport
