// The record window's fetch against the simulated meter over its pty and over TCP: pages and
// blocks on the wire, the rows they give, the estimate question, stop, retry, the failure ends,
// and the fetch as one operation that nothing else on the link can enter. What velmar and tessra
// both walk runs over a table of the two programs; velmar's own steps follow, tessra's own are in
// tessra_records_fetch_test.cpp.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "core/format.h"
#include "harmonics/frm_xb.h"
#include "link/frames.h"
#include "records/frm_data.h"
#include "tests/support/record_fetch_fixture.h"
#include "tests/support/record_wire.h"
#include "tests/support/qstring_print.h"
#include "widgets/chart/pego.h"
#include "widgets/curt_button.h"
#include "widgets/grid/f1book.h"

using namespace meter;
using testsupport::done_prefix;
using testsupport::during_block;
using testsupport::fault;
using testsupport::kTessraRecords;
using testsupport::kVelmarRecords;
using testsupport::RecordProgram;

namespace {

constexpr int kBlock112 = 1680;

// Registers a block read asks for, by record length.
int block_registers(int len) {
  switch (len) {
    case 112: return kBlock112;
    case 548: return 274;
    case 424: return 636;
    default: return 866;  // 1732
  }
}

class RecordFetch : public testsupport::RecordFetchFixture {
 protected:
  // The one row of the table that is the program's.
  template <class Case, size_t N>
  const Case& row(const Case (&cases)[N]) const {
    const Case* c = std::find_if(cases, cases + N, [&](const Case& c) { return c.program == &program(); });
    if (c != cases + N) return *c;
    ADD_FAILURE() << "no row for " << program().name;
    return cases[0];
  }
  // Column 1 and 2 of the list's row r are empty.
  static void expect_empty_row(const frm_data& w, int r) {
    for (int col : {1, 2}) EXPECT_EQ(w.F1Book1->CellText(r, col), "") << "row " << r << ", column " << col;
  }
};

// Pages and blocks of a fetch and the rows they give, the cases in turn in one window.
// velmar: N = 0, an exact page, two pages, records of 548 bytes. tessra: N = 4 of 424 bytes,
// three records, then one; an exact page of 309; record 76 of 1732 bytes as the first of page 2,
// whose second request ends the fetch at its first record check.
TEST_P(RecordFetch, PagesBlocksAndRows) {
  struct Case {
    const RecordProgram* program;
    int n, len;
    std::vector<int> page_blocks;  // blocks read on each page
  };
  const Case cases[] = {
      {&kVelmarRecords, 0, 112, {1}},      {&kVelmarRecords, 1170, 112, {39, 1}},
      {&kVelmarRecords, 1500, 112, {39, 12}}, {&kVelmarRecords, 241, 548, {239, 3}},
      {&kTessraRecords, 4, 424, {2}},      {&kTessraRecords, 309, 424, {103, 1}},
      {&kTessraRecords, 76, 1732, {75, 2}},
  };
  for (const Case& c : cases) {
    if (c.program != &program()) continue;
    SCOPED_TRACE(testing::Message() << c.n << " x " << c.len);
    ASSERT_TRUE(meter().set_records(c.n, c.len));
    meter().clear_requests();
    seam_->clear();
    frm_data& w = window();
    w.Command1[0]->click();

    std::vector<std::string> want;
    const int count = block_registers(c.len);
    want.insert(want.end(), {"page 1", "info"});
    for (size_t p = 0; p < c.page_blocks.size(); ++p) {
      want.insert(want.end(), {"page " + std::to_string(p + 1), "info"});
      for (int b = 0; b < c.page_blocks[p]; ++b)
        want.push_back("block " + std::to_string(6 + count * b) + " " + std::to_string(count));
    }
    EXPECT_EQ(wire(), want);
    ASSERT_EQ(seam_->asked().size(), 1u);
    EXPECT_TRUE(seam_->asked()[0].text.startsWith(done_prefix(c.n))) << seam_->asked()[0].text.toStdString();
    const int rows = program().rows_per_record * c.n;
    EXPECT_EQ(w.F1Book1->RowCount(), rows) << "the template's 0 when nothing came";
    expect_records(w, 1, c.n);
    expect_empty_row(w, rows + 1);
    const Pego& chart = *w.Pego1;
    ASSERT_EQ(chart.PointCount(), c.n);
    if (c.n > 0) {
      EXPECT_EQ(chart.PointLabel(0), "1");
      EXPECT_EQ(chart.PointLabel(c.n - 1), QString::number(c.n));
      if (program().expect_last_point) program().expect_last_point(meter(), chart, c.n);
    }
    EXPECT_EQ(w.Command1[0]->text(), "召测数据");
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_FALSE(w.ProgressBar2->isVisible());
    EXPECT_EQ(w.ProgressBar2->maximum(), std::max(c.n, 1)) << "a range of 0 to 0 would be Qt's busy bar";
    EXPECT_TRUE(w.run_flag) << "stays true after a fetch that ended on its own";
  }
}

// A record whose checksum differs: "?" in column 1 of its last row, where the other rows keep
// the program's marks; all its rows keep their values.
TEST_P(RecordFetch, ChecksumMismatchMarksTheRow) {
  struct Case {
    const RecordProgram* program;
    int n, len, bad;  // record `bad` corrupted
  };
  const Case cases[] = {
      {&kVelmarRecords, 40, 112, 5}, {&kTessraRecords, 5, 424, 3}, {&kTessraRecords, 5, 1732, 3}};
  for (const Case& c : cases) {
    if (c.program != &program()) continue;
    SCOPED_TRACE(c.len);
    ASSERT_TRUE(meter().set_records(c.n, c.len));
    meter().corrupt_record(c.bad);
    frm_data& w = window();
    w.Command1[0]->click();
    const int per = program().rows_per_record;
    const std::vector<QString>& marks = program().marks;
    for (int r = 1; r <= per * c.n; ++r)
      EXPECT_EQ(w.F1Book1->CellText(r, 1), r == per * (c.bad + 1) ? "?" : marks[size_t(r - 1) % marks.size()]) << r;
    expect_records(w, 1, c.n);
    w.close();
  }
}

// "停止" during a block: the caption and bar come back at once, that block is written, the next
// never asked. A press before the stopped fetch has returned changes nothing.
TEST_P(RecordFetch, StopDuringABlockAndNoSecondFetch) {
  struct Case {
    const RecordProgram* program;
    int n, len;
    int stop_at;  // the block, from 0, whose slow reply the press falls into
    int delay_ms;
  };
  const Case cases[] = {{&kVelmarRecords, 1170, 112, 3, 500}, {&kTessraRecords, 309, 424, 2, 400}};
  const Case& c = row(cases);
  ASSERT_TRUE(meter().set_records(c.n, c.len));
  const int count = block_registers(c.len);
  const int stop_block = 6 + c.stop_at * count;
  sim::Fault slow = fault(sim::Fault::delay, 3, 1, c.delay_ms);
  slow.start = stop_block;
  meter().push_fault(slow);
  frm_data& w = window();
  QString caption_after_stop;
  bool bar_after_stop = true;
  during_block(stop_block, [&] {
    w.Command1[0]->click();
    caption_after_stop = w.Command1[0]->text();
    bar_after_stop = w.ProgressBar2->isVisible();
    EXPECT_TRUE(w.Command2->isEnabled());
    w.Command1[0]->click();  // the second press, while the first fetch still waits
    EXPECT_EQ(w.Command1[0]->text(), "召测数据");
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_FALSE(w.F1Book1->CellText(1, 2).isEmpty()) << "the template is not loaded again";
  });
  w.Command1[0]->click();
  EXPECT_EQ(caption_after_stop, "召测数据");
  EXPECT_FALSE(bar_after_stop);
  EXPECT_FALSE(w.run_flag);
  EXPECT_TRUE(seam_->asked().empty()) << "no time box";
  const int written = (c.stop_at + 1) * (2 * count / c.len);  // records
  expect_records(w, 1, written);
  expect_empty_row(w, program().rows_per_record * written + 1);
  const std::vector<std::string> sent = wire();
  EXPECT_EQ(blocks(), c.stop_at + 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "page 1"), 2) << "one fetch";
  EXPECT_EQ(w.Command1[0]->text(), "召测数据");
}

// The failure ends and their boxes; each restores the caption and writes no time box.
TEST_P(RecordFetch, FailureEnds) {
  struct Case {
    const RecordProgram* program;
    const char* what;
    int n, len;
    std::function<void(sim::MeterSim&)> arrange;
    const char* box;
    int blocks;
  };
  const Case cases[] = {
      {&kVelmarRecords, "page 1 not selected", 1170, 112,
       [](sim::MeterSim& m) { m.push_fault(fault(sim::Fault::bad_crc, 16)); }, "锁定1页数据失败！", 0},
      {&kVelmarRecords, "page information unreadable", 1170, 112,
       [](sim::MeterSim& m) { m.push_fault(fault(sim::Fault::bad_crc, 3, 3)); },
       "召测页面信息失败！\n\r页面位置为第0页，请重新定位！", 0},
      {&kVelmarRecords, "another page presented", 1170, 112, [](sim::MeterSim& m) { m.set_page_report(1, 3); },
       "页面位置为第3页，请重新定位！", 0},
      {&kVelmarRecords, "exact page, page 2 not presented", 1170, 112,
       [](sim::MeterSim& m) { m.set_page_report(2, 5); }, "页面位置为第5页，请重新定位！", 39},
      {&kVelmarRecords, "negative record count", 1170, 112, [](sim::MeterSim& m) { m.set_count_report(-5); },
       "召测页面信息失败！", 0},
      {&kTessraRecords, "negative record count", 309, 424, [](sim::MeterSim& m) { m.set_count_report(-5); },
       "召测页面信息失败！", 0},
      {&kTessraRecords, "exact page, page 2 not presented", 309, 424,
       [](sim::MeterSim& m) { m.set_page_report(2, 7); }, "页面位置为第7页，请重新定位！", 103},
  };
  for (const Case& c : cases) {
    if (c.program != &program()) continue;
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(meter().set_records(c.n, c.len));
    meter().set_page_report(1, 1);
    meter().set_page_report(2, 2);
    c.arrange(meter());
    meter().clear_requests();
    seam_->clear();
    frm_data& w = window();
    w.Command1[0]->click();
    ASSERT_EQ(seam_->asked().size(), 1u);
    EXPECT_EQ(seam_->asked()[0].kind, ScriptSeam::Kind::ok);
    EXPECT_EQ(seam_->asked()[0].text, c.box);
    EXPECT_EQ(blocks(), c.blocks);
    if (c.blocks) expect_records(w, 1, c.n);
    EXPECT_EQ(w.Command1[0]->text(), "召测数据");
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_FALSE(w.ProgressBar2->isVisible());
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, RecordFetch,
                         ::testing::ValuesIn(testsupport::record_runs({&kVelmarRecords, &kTessraRecords})),
                         testsupport::record_run_name);

// velmar's own steps.
class VelmarRecordFetch : public RecordFetch {
 protected:
  void close_during_a_fetch(bool button);
  // 90 records, the second block's reply 300 ms late; its start register.
  int slow_second_block() {
    EXPECT_TRUE(meter().set_records(90, 112));
    const int block1 = 6 + kBlock112;
    sim::Fault slow = fault(sim::Fault::delay, 3, 1, 300);
    slow.start = block1;
    meter().push_fault(slow);
    return block1;
  }
};

// A meter with no records: while its one block is read the bar shows an empty bar, not Qt's busy
// animation (a range of 0 to 0).
TEST_P(VelmarRecordFetch, NoRecordsShowAnEmptyBar) {
  ASSERT_TRUE(meter().set_records(0, 112));
  frm_data& w = window();
  bool seen = false, visible = false;
  int minimum = -1, maximum = -1, value = -1;
  during_block(6, [&] {
    seen = true;
    visible = w.ProgressBar2->isVisible();
    minimum = w.ProgressBar2->minimum();
    maximum = w.ProgressBar2->maximum();
    value = w.ProgressBar2->value();
  });
  w.Command1[0]->click();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(visible);
  EXPECT_EQ(minimum, 0);
  EXPECT_GE(maximum, 1);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_TRUE(seam_->asked()[0].text.startsWith(done_prefix(0)));
}

// Serial link only: asked when the estimate exceeds 60 s; Cancel ends it before the first block.
TEST_P(VelmarRecordFetch, EstimateQuestion) {
  ASSERT_TRUE(meter().set_records(1170, 112));
  MeterLink::instance().com_set[2] = 9600;  // 136.5 s
  frm_data& w = window();
  w.Command1[0]->click();
  if (network()) {
    ASSERT_EQ(seam_->asked().size(), 1u);
    EXPECT_TRUE(seam_->asked()[0].text.startsWith(done_prefix(1170)));
    return;
  }
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(seam_->asked()[0].kind, ScriptSeam::Kind::ok_cancel);
  EXPECT_EQ(seam_->asked()[0].text, "通讯将耗时：约2.27分钟,确定吗？");
  EXPECT_EQ(blocks(), 0);
  EXPECT_EQ(w.Command1[0]->text(), "召测数据");

  seam_->clear();
  seam_->answer(true);
  w.Command1[0]->click();
  ASSERT_EQ(seam_->asked().size(), 2u);
  EXPECT_TRUE(seam_->asked()[1].text.startsWith(done_prefix(1170)));
  EXPECT_EQ(blocks(), 40);

  // Closed while the question is open: OK then sends nothing more.
  struct ClosingSeam : ScriptSeam {
    bool ok_cancel(QWidget* parent, const QString& text, const QString& title) override {
      ScriptSeam::ok_cancel(parent, text, title);
      parent->close();
      return true;
    }
  };
  set_msg(std::make_unique<ClosingSeam>());
  meter().clear_requests();
  QPointer<frm_data> alive(&w);
  w.Command1[0]->click();
  EXPECT_EQ(wire(), (std::vector<std::string>{"page 1", "info"}));
  EXPECT_EQ(frm_data::loaded(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 1000));
}

// A failed block asks Retry or Cancel under "提示"; Retry reads it again, Cancel ends the fetch.
TEST_P(VelmarRecordFetch, FailedBlockRetryOrCancel) {
  ASSERT_TRUE(meter().set_records(60, 112));
  const int block1 = 6 + kBlock112;
  for (const bool retry : {true, false}) {
    SCOPED_TRACE(retry ? "retry" : "cancel");
    sim::Fault bad = fault(sim::Fault::bad_crc, 3, 3);
    bad.start = block1;
    meter().push_fault(bad);
    meter().clear_requests();
    seam_->clear();
    seam_->answer(retry);
    frm_data& w = window();
    w.Command1[0]->click();
    ASSERT_GE(seam_->asked().size(), 1u);
    EXPECT_EQ(seam_->asked()[0].kind, ScriptSeam::Kind::retry_cancel);
    EXPECT_EQ(seam_->asked()[0].text, "召测数据记录，失败！");
    EXPECT_EQ(seam_->asked()[0].title, "提示");
    EXPECT_EQ(blocks(), retry ? 1 + 3 + 1 + 1 : 1 + 3) << "block 1 three times, then again on Retry";
    if (retry) {
      ASSERT_EQ(seam_->asked().size(), 2u);
      EXPECT_TRUE(seam_->asked()[1].text.startsWith(done_prefix(60)));
      expect_records(w, 1, 60);
    } else {
      EXPECT_EQ(seam_->asked().size(), 1u);
      EXPECT_EQ(w.F1Book1->CellText(31, 2), "");
    }
    EXPECT_EQ(w.Command1[0]->text(), "召测数据");
  }
}

// A transaction that cannot be carried out names the reason under the fixed text; the
// recording button reports it like a missing reply.
TEST_P(VelmarRecordFetch, PortOrConnectionErrorsAreNamed) {
  QSerialPort holder(meter().link_path());
  if (network())
    MeterLink::instance().net_disconnect();
  else
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
  frm_data& w = window();
  w.Command1[0]->click();
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_TRUE(seam_->asked()[0].text.startsWith("锁定1页数据失败！\n")) << seam_->asked()[0].text.toStdString();
  EXPECT_GT(seam_->asked()[0].text.size(), QString("锁定1页数据失败！\n").size());
  w.Command3[1]->click();
  ASSERT_EQ(seam_->asked().size(), 2u);
  EXPECT_TRUE(seam_->asked()[1].text.startsWith("启动记录,失败！\n")) << seam_->asked()[1].text.toStdString();
  EXPECT_TRUE(meter().requests().empty());
}

// The fetch is one operation: a patrol tick, the keep-alive, a reading and another window's read
// that fall due meanwhile send nothing.
TEST_P(VelmarRecordFetch, NothingElseEntersAFetch) {
  const int block1 = slow_second_block();
  frm_data& w = window();
  frm_xb& xb = frm_xb::get(w_->model());
  bool tried = false;
  bool port_held = false;
  bool reading_taken = false;
  w_->Check1->setChecked(false);
  during_block(block1, [&] {
    port_held = MeterLink::instance().port_open();
    w_->Timer2_Timer();
    w_->Timer3_Timer();
    w_->Command1_Click(0);
    reading_taken = !w_->Command1[0]->isEnabled();
    w.Command3[0]->click();
    EXPECT_EQ(xb.TX(0x100, tp_float, 2).status, Status::busy);
    tried = true;
  });
  seam_->clear();
  w.Command1[0]->click();
  EXPECT_TRUE(tried);
  EXPECT_EQ(port_held, !network()) << "the serial port stays open through the fetch";
  EXPECT_FALSE(MeterLink::instance().port_open()) << "and is closed after it";
  EXPECT_TRUE(reading_taken) << "the main window's press was kept, its button off";
  std::vector<std::string> want = {"page 1", "info", "page 1", "info"};
  for (int b = 0; b < 4; ++b) want.push_back("block " + std::to_string(6 + kBlock112 * b) + " 1680");
  // The kept single reading follows the fetch: the page check and the live block.
  for (const char* s : {"page 0", "block 0 2", "block 256 54"}) want.push_back(s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wire().size() >= want.size() && !MeterWindow::link_busy(); }, 5000));
  EXPECT_EQ(wire(), want);
  EXPECT_TRUE(w_->Command1[0]->isEnabled());
  EXPECT_EQ(w_->log_row, 2);
  ASSERT_EQ(seam_->asked().size(), 2u);
  EXPECT_EQ(seam_->asked()[0].text, "停止记录,未发送！") << "the recording command could not be sent";
  EXPECT_TRUE(seam_->asked()[1].text.startsWith(done_prefix(90)));
  expect_records(w, 1, 90);
}

// "返回主界面" or the window manager's close during a fetch stops it at once; the window goes
// once the fetch has returned, without a box. Each way on its own meter: the late reply the
// abandoned wait leaves behind goes with it.
void VelmarRecordFetch::close_during_a_fetch(bool button) {
  ASSERT_TRUE(meter().set_records(1170, 112));
  const int block2 = 6 + 2 * kBlock112;
  sim::Fault slow = fault(sim::Fault::delay, 3, 1, 2000);
  slow.start = block2;
  meter().push_fault(slow);
  meter().clear_requests();
  QPointer<frm_data> w(&window());
  bool flag_after_close = true;
  bool loaded_during_fetch = false;
  QElapsedTimer since_close;  // a wait that went on would last until the late reply
  during_block(block2, [&] {
    // Over the network the request may still sit in the socket, which the close would drop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocks() == 3; }, 1000)) << "block 2 reached the meter";
    if (button)
      w->Command1[3]->click();
    else
      w->close();
    since_close.start();
    flag_after_close = w->run_flag;
    loaded_during_fetch = frm_data::loaded() == w;
  });
  w->Command1[0]->click();
  EXPECT_LT(since_close.elapsed(), 1000) << "the wait was abandoned";
  EXPECT_FALSE(flag_after_close);
  EXPECT_TRUE(loaded_during_fetch);
  EXPECT_EQ(frm_data::loaded(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 1000));
  EXPECT_TRUE(seam_->asked().empty());
  EXPECT_EQ(blocks(), 3);
}

TEST_P(VelmarRecordFetch, ReturnButtonDuringAFetch) { close_during_a_fetch(true); }
TEST_P(VelmarRecordFetch, CloseDuringAFetch) { close_during_a_fetch(false); }

// The recording buttons write 0, 1 or 2 to `rec_ctl`; a write the meter does not answer names
// the button.
TEST_P(VelmarRecordFetch, RecordingButtons) {
  ASSERT_TRUE(meter().set_records(10, 112));
  frm_data& w = window();
  for (int i : {1, 0, 2}) w.Command3[i]->click();
  EXPECT_EQ(wire(), (std::vector<std::string>{"write 92 1", "write 92 0", "write 92 2"}));
  EXPECT_EQ(meter().records(), 0) << "cleared";
  EXPECT_TRUE(seam_->asked().empty());
  meter().push_fault(fault(sim::Fault::bad_crc, 16));
  w.Command3[2]->click();
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(seam_->asked()[0].text, "清零,失败！");
}

// "停止" and then "召测数据" inside a block's wait: the press is kept until the stopped fetch has
// ended at its next block check, then fetches again from page 1.
TEST_P(VelmarRecordFetch, FetchPressedAfterStopInABlocksWait) {
  const int block1 = slow_second_block();
  frm_data& w = window();
  bool stopped = false, kept = false;
  during_block(block1, [&] {
    w.Command1[0]->click();
    stopped = w.Command1[0]->text() == "召测数据";
    w.Command1[0]->click();
    kept = !w.Command1[0]->isEnabled();
  });
  w.Command1[0]->click();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(kept) << "kept, its button off, while the stopped fetch ends";
  std::vector<std::string> want = {"page 1", "info", "page 1", "info", "block 6 1680", "block " + std::to_string(block1) + " 1680"};
  for (const char* s : {"page 1", "info", "page 1", "info"}) want.push_back(s);
  for (int b = 0; b < 4; ++b) want.push_back("block " + std::to_string(6 + kBlock112 * b) + " 1680");
  ASSERT_TRUE(QTest::qWaitFor([&] { return wire().size() >= want.size() && !MeterWindow::link_busy(); }, 10000));
  EXPECT_EQ(wire(), want);
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_TRUE(seam_->asked()[0].text.startsWith(done_prefix(90)));
  expect_records(w, 1, 90);
  EXPECT_TRUE(w.Command1[0]->isEnabled());
  EXPECT_EQ(w.Command1[0]->text(), "召测数据");
  EXPECT_TRUE(w.Command2->isEnabled());
}

// A recording command the meter does not acknowledge: its box opens while the write's operation
// still holds the link, so a press made meanwhile is kept and runs once the box is gone.
TEST_P(VelmarRecordFetch, RecordingFailureBoxOpensInsideItsOperation) {
  struct BoxWatch : ScriptSeam {
    std::function<void(const QString&)> seen;
    void ok(QWidget* parent, const QString& text, const QString& title) override {
      ScriptSeam::ok(parent, text, title);
      if (seen) seen(text);
    }
  };
  struct Installed {
    std::unique_ptr<MsgSeam> previous;
    ~Installed() { set_msg(std::move(previous)); }
  };
  auto* watch = new BoxWatch;
  const Installed installed{set_msg(std::unique_ptr<MsgSeam>(watch))};
  frm_data& w = window();
  frm_xb& xb = frm_xb::get(w_->model());
  xb.show();
  bool held = false, kept = false;
  size_t sent_under_box = 0;
  watch->seen = [&](const QString& text) {
    if (!text.endsWith(",失败！")) return;
    held = MeterLink::instance().operation_owner() == &w;
    xb.Command1->click();
    kept = !xb.Command1->isEnabled();
    sent_under_box = meter().requests().size();
  };
  meter().push_fault(fault(sim::Fault::bad_crc, 16));
  meter().clear_requests();
  w.Command3[2]->click();
  EXPECT_TRUE(held) << "the box opens inside the write's operation";
  EXPECT_TRUE(kept);
  EXPECT_EQ(sent_under_box, 1u) << "nothing but the write while the box is open";
  ASSERT_TRUE(QTest::qWaitFor([&] { return watch->last() && watch->last()->text == "召测波形曲线:成功!"; }, 10000));
  EXPECT_TRUE(xb.Command1->isEnabled());
  ASSERT_EQ(watch->asked().size(), 2u);
  EXPECT_EQ(watch->asked()[0].text, "清零,失败！");
  xb.close();
}

// The longest block reply, 3365 bytes, takes about 3.5 s at 9600 baud, longer than the window's
// 3000 ms interval: it is taken whole all the same.
class PacedRecordRead : public testsupport::MainWindowFixture {
 protected:
  sim::Options options() const override {
    sim::Options o = testsupport::sim_options();
    o.baud = 9600;
    return o;
  }
};

TEST_F(PacedRecordRead, LongestBlockAt9600Baud) {
  MeterLink::instance().com_set[2] = 9600;
  ASSERT_TRUE(meter().set_records(30, 112));
  frm_data& w = frm_data::get(w_->model());
  ASSERT_TRUE(w.lock_set(1));
  meter().clear_requests();
  QElapsedTimer t;
  t.start();
  const SetResult r = w.TX2(1, 6, 1680);
  ASSERT_TRUE(r) << r.error.toStdString();
  EXPECT_GE(t.elapsed(), 3400);
  ASSERT_EQ(meter().requests().size(), 1u);
  EXPECT_EQ(meter().requests()[0].frame.mid(4, 2).toHex(), "0690");
  const QByteArray& reply = MeterLink::instance().rx_buf();
  EXPECT_EQ(reply.size(), 3365);
  EXPECT_TRUE(reply_ok(reply));
  EXPECT_EQ(reply.mid(3, 112), meter().record_bytes(0));
  EXPECT_EQ(reply.mid(3 + 29 * 112, 112), meter().record_bytes(29));
}

INSTANTIATE_TEST_SUITE_P(Transports, VelmarRecordFetch, ::testing::ValuesIn(testsupport::record_runs({&kVelmarRecords})),
                         testsupport::record_run_name);

}  // namespace
