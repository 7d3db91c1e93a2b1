// The settings window against a slow meter over its pty and over TCP: every reply comes 150 ms
// after its request, two value reads' 1.3 s after, past the window's time-out. A read and a
// write of everything with nothing edited leave every register as it was: no reply was taken
// for another read's.
#include <QRadioButton>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/support/settings_window_fixture.h"

using namespace meter;
using testsupport::fault;

namespace {

class SettingsLateMeter : public testsupport::SettingsWindowFixture {
 protected:
  std::map<int, uint16_t> registers() const {
    std::map<int, uint16_t> regs;
    for (int r = 0; r < 212; ++r) regs[r] = meter_->page0_reg(r);
    return regs;
  }
  // Replies to reads from `start` (-1: every request) `ms` after the request came.
  static sim::Fault late(int start, int ms, int count) {
    sim::Fault f = fault(sim::Fault::delay, start < 0 ? 0 : 3, count, ms);
    f.start = start;
    f.from_request = true;
    return f;
  }
};

TEST_P(SettingsLateMeter, ReadAndWriteOfEverythingChangeNoRegister) {
  // Limits of their own in every alarm row, so that one taken for another's shows.
  for (int i = 0; i < 12; ++i) {
    meter().set_float(128 + 6 * i + 2, 300.25f + i);
    meter().set_float(128 + 6 * i + 4, 100.5f + i);
  }
  meter().push_fault(late(130, 1300, 1));  // alarm row 0's upper limit
  meter().push_fault(late(160, 1300, 1));  // alarm row 5's
  meter().push_fault(late(-1, 150, 1000));
  const auto before = registers();
  qt().Option1[2]->click();  // "全选"
  read();
  write();
  const auto after = registers();
  std::vector<int> changed;
  for (const auto& [r, v] : before)
    if (after.at(r) != v) changed.push_back(r);
  EXPECT_EQ(changed, std::vector<int>{}) << "the registers that differ";
}

INSTANTIATE_TEST_SUITE_P(Links, SettingsLateMeter, ::testing::Values(LinkMode::serial, LinkMode::network),
                         testsupport::link_mode_name);

}  // namespace
