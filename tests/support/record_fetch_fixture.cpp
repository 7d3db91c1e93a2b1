/*
 * Defines the two program rows that the record-fetch tests are parameterized over, and the fixture
 * that prepares each run. Each row's checker reads the simulator's stored record bytes and
 * compares them, formatted, with the cells of the record list: velmar writes one row a record,
 * tessra four. record_runs pairs each program with both link modes, and PrintTo and
 * record_run_name label the runs. SetUp swaps in the program's own main window when its row has
 * one, copies its data.vts template into the temporary folder, connects over TCP on network runs
 * and clears the request log, so wire() and blocks() see only the test body's requests.
 */
#include "tests/support/record_fetch_fixture.h"

#include <QFile>

#include "core/format.h"
#include "harmonics/frm_xb.h"
#include "link/frames.h"
#include "models/tessra/frm_main_tessra.h"
#include "tests/support/record_wire.h"

namespace testsupport {

using namespace meter;

namespace {

// Row r of the list holds record r - 1 of the meter, as the layout of its length writes it.
void expect_velmar_records(const sim::MeterSim& meter, const F1Book& list, int from, int to) {
  for (int r = from; r <= to; ++r) {
    const QByteArray rec = meter.record_bytes(r - 1);
    // Only a 112-byte record takes the small layout: its integer for column 137 is word 26, column
    // 28 stays blank and the pattern keeps extra optional decimals; any other size is read with
    // the integer at word 135.
    const bool small = rec.size() == 112;
    const QString pattern = small ? "######0.000###" : "######0.000";
    SCOPED_TRACE(r);
    ASSERT_EQ(list.CellText(r, 2), fmt(*get_float(rec, 0, 0), pattern));
    ASSERT_EQ(list.CellText(r, 27), fmt(*get_float(rec, 25, 0), pattern));
    ASSERT_EQ(list.CellText(r, 137), QString::number(*get_long(rec, small ? 26 : 135, 0)));
    if (small) {
      ASSERT_EQ(list.CellText(r, 28), "") << "left as the template has it";
    } else {
      ASSERT_EQ(list.CellText(r, 28), fmt(*get_long(rec, 26, 0), pattern));
      ASSERT_EQ(list.CellText(r, 136), fmt(*get_float(rec, 134, 0), pattern));
    }
  }
}

// Rows 4r - 3 to 4r hold record r - 1: phase blocks A, B, C, then the fourth block and the
// mode; a 1732-byte record also its phases' standards and spectra.
void expect_tessra_records(const sim::MeterSim& meter, const F1Book& list, int from, int to) {
  const QString f3 = QStringLiteral("######0.000");
  for (int r = from; r <= to; ++r) {
    SCOPED_TRACE(r);
    const QByteArray rec = meter.record_bytes(r - 1);
    const bool large = rec.size() == 1732;
    const int phase_words = large ? 135 : 26;
    // For r = 2 the rows are 5 to 8: phases A, B and C on rows 5, 6 and 7, the fourth block on row
    // 8.
    const int first = 4 * r - 3;
    for (int p = 0; p < 3; ++p) {
      // Phase B starts at word 135 in a 1732-byte record and at word 26 otherwise.
      const int base = p * phase_words;
      ASSERT_EQ(list.CellText(first + p, 1), QString("ABC"[p]));
      ASSERT_EQ(list.CellText(first + p, 2), fmt(*get_float(rec, base, 0), f3));
      ASSERT_EQ(list.CellText(first + p, 27), fmt(*get_float(rec, base + 25, 0), f3));
      if (large) {
        ASSERT_EQ(list.CellText(first + p, 28), fmt(*get_long(rec, base + 26, 0), f3));
        ASSERT_EQ(list.CellText(first + p, 136), fmt(*get_float(rec, base + 134, 0), f3));
      } else {
        ASSERT_EQ(list.CellText(first + p, 28), "");
      }
      ASSERT_EQ(list.CellText(first + p, 137), "") << "the mode only on the fourth row";
    }
    // The fourth block follows the three phase blocks: word 405 in a large record, word 78 in a
    // small one, so the mode is read at word 431 or 104.
    const int sigma = 3 * phase_words;
    ASSERT_EQ(list.CellText(first + 3, 2), fmt(*get_float(rec, sigma, 0), f3));
    ASSERT_EQ(list.CellText(first + 3, 27), fmt(*get_float(rec, sigma + 25, 0), f3));
    ASSERT_EQ(list.CellText(first + 3, 28), "");
    ASSERT_EQ(list.CellText(first + 3, 137), QString::number(*get_long(rec, sigma + 26, 0)));
  }
}

// U, I and P of phases A, B and C.
void expect_tessra_last_point(const sim::MeterSim& meter, const Pego& chart, int n) {
  const QByteArray last = meter.record_bytes(n - 1);
  const int phase_words = last.size() == 1732 ? 135 : 26;
  // s / 3 picks the phase and s % 3 the word within it: s = 4 is phase B's word 1. The expected
  // point is the float formatted to three decimals and read back as a number, not the raw float.
  for (int s = 0; s < 9; ++s)
    EXPECT_EQ(chart.PointValue(s, n - 1),
              float(lead_num(fmt(*get_float(last, (s / 3) * phase_words + s % 3, 0), "######0.000"))))
        << s;
}

std::unique_ptr<frm_main> tessra_main_window() {
  auto w = std::make_unique<frm_main_tessra>(kTessra);
  w->Form_Load();
  return w;
}

}  // namespace

// No main-window factory, so the fixture's velmar window stays; one row a record, its mark empty,
// and no chart check.
const RecordProgram kVelmarRecords{"velmar", sim::Model::velmar, nullptr, 1, {""}, expect_velmar_records, nullptr};
const RecordProgram kTessraRecords{"tessra",           sim::Model::tessra,    tessra_main_window, 4,
                                   {"A", "B", "C", "Σ"}, expect_tessra_records, expect_tessra_last_point};

void PrintTo(const RecordRun& run, std::ostream* os) {
  *os << run.program->name << (run.mode == LinkMode::serial ? " serial" : " network");
}

std::vector<RecordRun> record_runs(std::initializer_list<const RecordProgram*> programs) {
  std::vector<RecordRun> runs;
  for (const RecordProgram* p : programs)
    for (LinkMode mode : {LinkMode::serial, LinkMode::network}) runs.push_back({p, mode});
  return runs;
}

std::string record_run_name(const ::testing::TestParamInfo<RecordRun>& info) {
  return std::string(info.param.program->name) + (info.param.mode == LinkMode::serial ? "_serial" : "_network");
}

void RecordFetchFixture::SetUp() {
  MainWindowFixture::SetUp();
  // A fatal failure in the base SetUp leaves nothing to build on, so stop before touching w_.
  if (HasFatalFailure()) return;
  if (program().main_window) {
    // The old window is destroyed before the program's own window is built.
    w_.reset();
    w_ = program().main_window();
  }
  ASSERT_TRUE(QFile::copy(QStringLiteral(METER_SOURCE_DIR "/apps/%1/data.vts").arg(program().name),
                          dir_.filePath("data.vts")));
  if (network()) ASSERT_TRUE(connect_network());
  MeterLink::instance().com_set[2] = 115200;  // small fetches: no estimate question
  w_->hide();
  // Connecting and loading sent requests of their own; clearing here leaves wire() and blocks()
  // with only the fetch under test.
  meter().clear_requests();
}

void RecordFetchFixture::TearDown() {
  // Either window may still be loaded after a failed or interrupted test; both close before the
  // base fixture tears down.
  for (QWidget* w : {static_cast<QWidget*>(frm_data::loaded()), static_cast<QWidget*>(frm_xb::loaded())})
    if (w) w->close();
  MainWindowFixture::TearDown();
}

frm_data& RecordFetchFixture::window() {
  // The record window of the current main window's model, shown again on every call.
  frm_data& w = frm_data::get(w_->model());
  w.show();
  return w;
}

std::vector<std::string> RecordFetchFixture::wire() const { return record_wire(*meter_); }

// Counts only the entries of record_wire that begin with "block".
int RecordFetchFixture::blocks() const { return record_blocks(*meter_); }

// done_prefix(3) gives "召测数据：3,耗时:"; the elapsed time follows, so tests match only this start.
QString done_prefix(int n) { return QStringLiteral("召测数据：%1,耗时:").arg(n); }

}  // namespace testsupport
