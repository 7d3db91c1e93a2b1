#pragma once
// The velmar settings window loaded over the main window, against the simulated meter over its
// pty or over TCP, with the script seam answering its boxes.
#include <gtest/gtest.h>

#include <vector>

#include "settings/frm_qt.h"
#include "tests/support/main_window_fixture.h"
#include "widgets/curt_button.h"

namespace testsupport {

class SettingsWindowFixture : public MainWindowFixture, public ::testing::WithParamInterface<meter::LinkMode> {
 protected:
  void SetUp() override;
  void TearDown() override;
  bool network() const { return GetParam() == meter::LinkMode::network; }

  meter::frm_qt& qt() { return *qt_; }
  void read() { qt_->CurtButton1[0]->click(); }
  void write() { qt_->CurtButton1[1]->click(); }
  // The simulator's log since the last clear, by function code.
  std::vector<sim::Request> requests(int function) const;
  // The boxes shown since the last clear, their texts in order.
  std::vector<QString> boxes() const;

  meter::frm_qt* qt_ = nullptr;
};

// Parameter: the link mode, named "serial" or "network".
std::string link_mode_name(const ::testing::TestParamInfo<meter::LinkMode>& info);

}  // namespace testsupport
