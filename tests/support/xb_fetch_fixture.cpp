/*
 * Describes a harmonics fetch as frames and checks how a fetch ended. whole_xb_fetch builds the
 * expected request list, and wire() reduces the simulator's log to the same function, start and
 * count triples, so the two compare directly. open() shows the window, records each progress-bar
 * value and clears the log and the seam. expect_ended checks the common ending: bar hidden,
 * Command2 enabled, and the page word 0x40000000 written once, as the last request.
 */
#include "tests/support/xb_fetch_fixture.h"

#include <QProgressBar>
#include <QPushButton>

#include "link/frames.h"
#include "records/frm_data.h"
#include "widgets/grid/f1book.h"

namespace testsupport {

using namespace meter;

void PrintTo(const Frame& f, std::ostream* os) { *os << "f" << f.function << " " << f.start << " x" << f.count; }

std::vector<Frame> whole_xb_fetch(const std::vector<XbBases>& phases, int samples, int block) {
  std::vector<Frame> f{{16, 0, 2}, {3, 0, 2}};
  for (const XbBases& p : phases) {
    const int x = p.xb, w = p.wave;
    // For tessra's phase A, with xb = 768, the reads start at 768, 770, 786 and 886, then at the
    // waveform base.
    f.insert(f.end(), {{3, x, 2}, {3, x + 2, 16}, {3, x + 18, 100}, {3, x + 118, 100}, {3, w, 4}, {3, w + 4, 2}});
    // Both channels' 2 * samples registers from w + 6, one frame every block registers: 1000
    // samples in blocks of 100 give 20 frames, each expected with count block.
    for (int r = w + 6; r < w + 6 + 2 * samples; r += block) f.push_back({3, r, block});
  }
  f.push_back({16, 0, 2});
  return f;
}

sim::Fault fault_at(sim::Fault::Kind kind, int start, int count) {
  sim::Fault f = fault(kind, 3, count);
  f.start = start;
  return f;
}

void XbFetchFixture::SetUp() {
  MainWindowFixture::SetUp();
  if (HasFatalFailure()) return;
  // book_last is static, so it is reset here; a sheet chosen in an earlier test would otherwise
  // carry over.
  frm_xb::book_last = 0;
}

void XbFetchFixture::TearDown() {
  if (frm_xb* w = frm_xb::loaded()) w->close();
  if (frm_data* w = frm_data::loaded()) w->close();
  MainWindowFixture::TearDown();
}

void XbFetchFixture::open(const Model& model) {
  xb_ = &frm_xb::load(model);
  xb_->show();
  // xb_ is the connection's context, so recording stops when the window is destroyed.
  QObject::connect(xb_->PBar1, &QProgressBar::valueChanged, xb_, [this](int v) { bar_.push_back(v); });
  meter().clear_requests();
  seam_->clear();
}

std::vector<Frame> XbFetchFixture::wire() const {
  std::vector<Frame> out;
  for (const sim::Request& r : meter_->requests()) out.push_back({r.function, r.start, r.count});
  return out;
}

int XbFetchFixture::page_writes(uint32_t word) const {
  int n = 0;
  // Compares whole frames with the page-word write wr_frame builds, so only that exact frame
  // counts.
  for (const sim::Request& r : meter_->requests()) n += r.frame == *wr_frame(1, 0, 0, put_long(int32_t(word)));
  return n;
}

std::vector<QString> XbFetchFixture::boxes() const {
  std::vector<QString> out;
  for (const ScriptSeam::Asked& a : seam_->asked()) out.push_back(a.text);
  return out;
}

QString XbFetchFixture::cell(int sheet, int row, int col) const { return xb_->F1Book1->SheetCellText(sheet, row, col); }

void XbFetchFixture::expect_ended() const {
  EXPECT_FALSE(xb_->PBar1->isVisible());
  EXPECT_TRUE(xb_->Command2->isEnabled());
  EXPECT_EQ(page_writes(0x40000000), 1);
  ASSERT_FALSE(meter_->requests().empty());
  EXPECT_EQ(meter_->requests().back().frame, *wr_frame(1, 0, 0, put_long(0x40000000)));
}

void XbFetchFixture::expect_ended_after(const Frame& last_read) const {
  const std::vector<Frame> w = wire();
  ASSERT_GE(w.size(), 2u);
  // The last frame is the final page write, so the read before it is second from the end.
  EXPECT_EQ(w[w.size() - 2], last_read);
  expect_ended();
}

sim::Harmonics XbFetchFixture::meter_harmonics(int phase) const {
  sim::Harmonics h;
  // EXPECT rather than ASSERT, since the function returns a value; on failure h is returned as
  // default-constructed.
  EXPECT_TRUE(meter_->harmonics(phase, &h));
  return h;
}

}  // namespace testsupport
