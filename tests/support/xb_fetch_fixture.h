#pragma once
// A program's harmonics window over velmar's main window, against the simulated meter, with its
// progress bar's steps, the frames on the wire and the boxes it showed.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "harmonics/frm_xb.h"
#include "tests/support/main_window_fixture.h"

namespace testsupport {

// One request as the simulator logged it.
struct Frame {
  int function, start, count;
  bool operator==(const Frame& o) const { return function == o.function && start == o.start && count == o.count; }
};
void PrintTo(const Frame& f, std::ostream* os);

// A phase's register bases: harmonic block, waveform block.
struct XbBases {
  int xb, wave;
};

// The frames of a whole fetch: page word, read-back, then of each phase the harmonic block, the
// waveform scale and the sample blocks of both channels; page word.
std::vector<Frame> whole_xb_fetch(const std::vector<XbBases>& phases, int samples, int block);

// A read fault on the next `count` requests from register `start`.
sim::Fault fault_at(sim::Fault::Kind kind, int start, int count = 3);

class XbFetchFixture : public MainWindowFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:  // for the checks a table of cases holds
  // The program's harmonics window, shown, its bar watched, the logs cleared.
  void open(const meter::Model& model);
  void fetch() { xb_->Command1_Click(); }

  std::vector<Frame> wire() const;
  // How often the page word went out.
  int page_writes(uint32_t word) const;
  std::vector<QString> boxes() const;
  QString cell(int sheet, int row, int col) const;
  // The fetch has ended as every path must: bar hidden, "退出" enabled, last page word written once.
  void expect_ended() const;
  // As expect_ended(), after `last_read` as the last read on the wire.
  void expect_ended_after(const Frame& last_read) const;
  sim::Harmonics meter_harmonics(int phase) const;

  meter::frm_xb* xb_ = nullptr;
  std::vector<int> bar_;  // PBar1's values as it was set
};

}  // namespace testsupport
