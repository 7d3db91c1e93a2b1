#pragma once
// A program's record window over its main window, against the simulated meter over its pty or
// over TCP, with the program's record-list template in the program folder. velmar by default;
// another program names its main window, its template's folder and its meter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/frm_data.h"
#include "tests/support/main_window_fixture.h"

namespace testsupport {

class RecordFetchFixture : public MainWindowFixture, public ::testing::WithParamInterface<meter::LinkMode> {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual void own_main_window() {}  // in place of velmar's window in w_
  virtual const char* app() const { return "velmar"; }  // apps/<app>/data.vts
  bool network() const { return GetParam() == meter::LinkMode::network; }

  meter::frm_data& window();  // shown
  // What went on the wire, one entry a request (tests/support/record_wire.h).
  std::vector<std::string> wire() const;
  int blocks() const;
};

// The start of the box that ends a fetch of n records.
QString done_prefix(int n);

// Parameter: the link mode, named "serial" or "network".
std::string transport_name(const ::testing::TestParamInfo<meter::LinkMode>& info);

}  // namespace testsupport
