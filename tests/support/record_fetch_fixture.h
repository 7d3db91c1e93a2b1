#pragma once
// A program's record window over its main window, against the simulated meter over its pty or
// over TCP, with the program's record-list template in the program folder. The parameter names
// the program and the link; a program's row holds what its record list differs in, so one test
// serves each program.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "records/frm_data.h"
#include "tests/support/main_window_fixture.h"
#include "widgets/chart/pego.h"
#include "widgets/grid/f1book.h"

namespace testsupport {

struct RecordProgram {
  const char* name;  // in test names; apps/<name>/data.vts
  sim::Model meter;
  std::unique_ptr<meter::frm_main> (*main_window)();  // null: the fixture's velmar window
  int rows_per_record;
  std::vector<QString> marks;  // column 1 of a record's rows in turn, when its checksum holds
  // Rows of the meter's records from - 1 to to - 1 hold them as the program's layout writes them.
  void (*expect_records)(const sim::MeterSim& meter, const meter::F1Book& list, int from, int to);
  // The chart's values at the last of n records, from the meter's bytes; null: not checked.
  void (*expect_last_point)(const sim::MeterSim& meter, const meter::Pego& chart, int n);
};

// velmar: a row a record. tessra: phase blocks A, B, C, then the fourth block and the mode.
extern const RecordProgram kVelmarRecords;
extern const RecordProgram kTessraRecords;

struct RecordRun {
  const RecordProgram* program;
  meter::LinkMode mode;
};
void PrintTo(const RecordRun& run, std::ostream* os);

// Each program on the serial link and over the network.
std::vector<RecordRun> record_runs(std::initializer_list<const RecordProgram*> programs);
// "<program>_serial" or "<program>_network".
std::string record_run_name(const ::testing::TestParamInfo<RecordRun>& info);

class RecordFetchFixture : public MainWindowFixture, public ::testing::WithParamInterface<RecordRun> {
 protected:
  sim::Options options() const override { return sim_options(program().meter); }
  void SetUp() override;
  void TearDown() override;
  const RecordProgram& program() const { return *GetParam().program; }
  bool network() const { return GetParam().mode == meter::LinkMode::network; }

  meter::frm_data& window();  // shown
  // What went on the wire, one entry a request (tests/support/record_wire.h).
  std::vector<std::string> wire() const;
  int blocks() const;
  void expect_records(const meter::frm_data& w, int from, int to) {
    program().expect_records(*meter_, *w.F1Book1, from, to);
  }
};

// The start of the box that ends a fetch of n records.
QString done_prefix(int n);

}  // namespace testsupport
