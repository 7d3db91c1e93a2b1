// The main window's buttons against the simulated meter: page check, single reading, patrol
// states and delay, the operation guard, the log export, the other windows, clearing the log.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "harmonics/frm_xb.h"
#include "main/frm_main.h"
#include "main/frm_press.h"
#include "core/globals.h"
#include "records/frm_data.h"
#include "settings/frm_qt.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/record_wire.h"
#include "widgets/curt_button.h"
#include "widgets/dialogs/script_seam.h"
#include "widgets/grid/f1book.h"

using namespace meter;
using testsupport::fault;

namespace {

// Start address of the read requests (function 3) that these tests count as readings of the meter;
// the page check's own requests are not counted, so a failed check leaves reads_of(kLive) empty.
constexpr int kLive = 0x100;

// Button states of the patrol table: caption of Command1(0), whether Check1 and Command1(1),
// (3), (4), (5) are enabled, whether Timer2 runs.
struct PatrolState {
  QString caption;
  bool others_enabled;
  bool timer;
};
// Patrol off: the read caption is back, the other buttons are usable again and Timer2 is stopped.
const PatrolState kIdle{"召测数据", true, false};
// Patrol armed: the button offers to stop, the other buttons are locked and Timer2 ticks.
const PatrolState kRunning{"停止", false, true};
// A patrol start whose page check failed: the caption still offers to stop and the other buttons
// stay locked, but Timer2 never started; only a press on the button returns to kIdle.
const PatrolState kBlocked{"停止", false, false};

// Builds on the main-window fixture, which supplies w_, the scripted dialogs seam_ and the
// simulated meter; the helpers read the window's button states and filter the meter's request log.
class Commands : public testsupport::MainWindowFixture {
 protected:
  // The class name in each failure message tells the check box from the buttons, since all five
  // are checked in one loop.
  void expect_state(const PatrolState& s) {
    EXPECT_EQ(w_->Command1[0]->text(), s.caption);
    for (QWidget* b : {static_cast<QWidget*>(w_->Check1), static_cast<QWidget*>(w_->Command1[1]),
                       static_cast<QWidget*>(w_->Command1[3]), static_cast<QWidget*>(w_->Command1[4]),
                       static_cast<QWidget*>(w_->Command1[5])})
      EXPECT_EQ(b->isEnabled(), s.others_enabled) << b->metaObject()->className();
    EXPECT_EQ(w_->Timer2->isActive(), s.timer);
  }

  // Check1 ticked makes the read button start a patrol instead of a single reading; the delay text
  // is validated on this press (see PatrolDelay).
  void start_patrol(const QString& delay) {
    w_->Check1->setChecked(true);
    w_->Text3->setText(delay);
    w_->Command1_Click(0);
  }

  // Keeps the order in which the simulator received the requests, so tests can compare
  // neighbouring readings' times.
  std::vector<sim::Request> reads_of(int start) const {
    std::vector<sim::Request> out;
    for (const sim::Request& r : meter().requests())
      if (r.function == 3 && r.start == start) out.push_back(r);
    return out;
  }
  // Counts function-16 writes at address 0, one for each page check that got as far as locking the
  // page.
  int page_writes() const {
    int n = 0;
    for (const sim::Request& r : meter().requests()) n += r.function == 16 && r.start == 0;
    return n;
  }
  // The const overload serves the const helpers above; the using-declaration brings the base's
  // meter() back into scope, because declaring an overload here would otherwise hide it.
  const sim::MeterSim& meter() const { return *meter_; }
  using SimFixture::meter;
};

// Each failure is run twice, as a single reading and as a patrol start; either way exactly one
// message appears, no reading is sent and no log row is added.
TEST_F(Commands, PageCheckFailuresStopTheReading) {
  struct Case {
    const char* name;
    std::vector<sim::Fault> faults;
    uint32_t page;  // page the meter stands at
    QString message;
  };
  // Each case stops the check from confirming page 0 in its own way: the meter stands at page 2,
  // the page write goes unanswered, or the page read goes unanswered, each with its own message.
  const std::vector<Case> cases{
      {"page 2", {fault(sim::Fault::stuck_page, 16)}, 2, "页面位置为第2页，请重新定位！"},
      {"page write unanswered", {fault(sim::Fault::silence, 16)}, 0, "锁定0页数据失败！"},
      {"page read unanswered", {fault(sim::Fault::silence, 3, 3)}, 0, "召测页面信息失败！\n\r"},
  };
  for (const Case& c : cases) {
    for (const bool patrol : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (patrol ? ", patrol" : ", single"));
      // The seam and the request log are cleared so each run counts only its own dialogs and
      // readings; the faults are cleared at the end of the loop so none leaks into the next run.
      seam_->clear();
      meter().clear_requests();
      // Address 0 holds the page the check reads back; only the "page 2" case sets it off 0.
      meter().set_long(0, int32_t(c.page));
      for (const sim::Fault& f : c.faults) meter().push_fault(f);
      if (patrol) {
        start_patrol("0");
      } else {
        w_->Check1->setChecked(false);
        w_->Command1_Click(0);
      }
      ASSERT_EQ(seam_->asked().size(), 1u);
      EXPECT_EQ(seam_->asked()[0].text, c.message);
      EXPECT_TRUE(reads_of(kLive).empty()) << "no reading after a failed check";
      // log_row is the last filled row, 1 when only the header stands, so 1 here means nothing was
      // appended.
      EXPECT_EQ(w_->log_row, 1);
      // A failed patrol start stays blocked: the timer never ran, a 50 ms wait brings no tick, and
      // the stop press is needed to reach kIdle.
      if (patrol) {
        expect_state(kBlocked);
        QTest::qWait(50);
        EXPECT_TRUE(reads_of(kLive).empty());
        w_->Command1_Click(0);
      }
      expect_state(kIdle);
      meter().clear_faults();
    }
  }
  // With page 0 restored and the faults gone, a plain reading appends row 2, so the failures left
  // no lasting block.
  meter().set_long(0, 0);
  w_->Check1->setChecked(false);
  w_->Command1_Click(0);
  EXPECT_EQ(w_->log_row, 2) << "the meter back on page 0 reads again";
}

// The delay text is seconds, turned into a Timer2 interval of seconds * 1000 + 1 ms: "0.5" gives
// 501, an empty or unreadable text counts as 0 and gives 1, and "1e1" reads as 10 and gives 10001.
TEST_F(Commands, PatrolDelay) {
  struct Case {
    const char* text;
    int interval;  // 0: refused
  };
  // 65 s is the largest delay accepted; 65.5, 66 and any negative value are refused with one
  // message before any request is sent.
  for (const Case& c : std::vector<Case>{{"65", 65001}, {"0.5", 501}, {"", 1}, {"x", 1}, {"1e1", 10001},
                                         {"65.5", 0}, {"66", 0}, {"-1", 0}, {"-0.5", 0}}) {
    SCOPED_TRACE(c.text);
    seam_->clear();
    meter().clear_requests();
    start_patrol(c.text);
    if (c.interval == 0) {
      ASSERT_EQ(seam_->asked().size(), 1u);
      EXPECT_EQ(seam_->asked()[0].text, "延时时间最大1分钟！");
      EXPECT_TRUE(meter().requests().empty()) << "nothing starts";
      expect_state(kIdle);
      continue;
    }
    EXPECT_TRUE(seam_->asked().empty());
    EXPECT_EQ(w_->Timer2->interval(), c.interval);
    expect_state(kRunning);
    w_->Command1_Click(0);
    expect_state(kIdle);
  }
}

// The patrol reads only on timer ticks, so nothing is read at once; clearing during the patrol
// empties the data rows but keeps the header, and the next tick writes row 2 again.
TEST_F(Commands, PatrolReadsUntilStoppedAndClearRestartsTheLog) {
  start_patrol("0.1");
  expect_state(kRunning);
  EXPECT_TRUE(reads_of(kLive).empty()) << "the first reading comes one interval later";
  // log_row 3 means two readings have been logged below the header.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w_->log_row >= 3; }, 5000));
  w_->Command1[10]->click();  // "清除" during the patrol
  EXPECT_EQ(w_->log_row, 1);
  EXPECT_EQ(w_->F1Book1[1]->CellText(2, 1), "");
  EXPECT_EQ(w_->F1Book1[1]->CellText(1, 1), "时间") << "the header stays";
  ASSERT_TRUE(QTest::qWaitFor([&] { return w_->log_row == 2; }, 5000));
  EXPECT_NE(w_->F1Book1[1]->CellText(2, 2), "");

  w_->Command1_Click(0);
  expect_state(kIdle);
  // Stopping does not cut short a reading already sent, so the test waits for it to end before
  // taking the row count it compares against.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !MeterLink::instance().operation_running(); }, 3000));
  const int32_t rows = w_->log_row;
  QTest::qWait(300);
  EXPECT_EQ(w_->log_row, rows) << "no reading after 停止";
}

// "停止" and then "召测数据" while the patrol start's page check waits: the press is kept until the
// stopped start has returned, then starts the patrol afresh with a page check of its own.
TEST_F(Commands, ReadPressedAfterStopDuringThePatrolStartsCheck) {
  // Delaying the page read by 300 ms keeps the patrol start inside its page check long enough for
  // both clicks to land there.
  meter().push_fault(fault(sim::Fault::delay, 3, 1, 300));  // the page read
  bool stopped = false, kept = false;
  // The first click must stop the patrol at once; the second is the fresh read press, whose button
  // turns off to show it is held rather than run or refused.
  testsupport::during_block(0, [&] {
    w_->Command1[0]->click();
    stopped = !w_->patrol_on();
    w_->Command1[0]->click();
    kept = !w_->Command1[0]->isEnabled();
  });
  start_patrol("0.1");
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(kept) << "kept, its button off, while the stopped start ends";
  ASSERT_TRUE(QTest::qWaitFor([&] { return reads_of(kLive).size() >= 2; }, 5000)) << "the patrol reads";
  // Two page writes: one from the stopped start and one from the held press, which checks the page
  // again instead of relying on the first check.
  EXPECT_EQ(page_writes(), 2) << "the kept start checks the page again";
  expect_state(kRunning);
  // The button is enabled again once the held press has started its patrol.
  EXPECT_TRUE(w_->Command1[0]->isEnabled());
  w_->Command1_Click(0);
  expect_state(kIdle);
}

// Ticks and clicks that fall due while a reading waits are dropped, not queued into a burst.
TEST_F(Commands, TicksAndClicksDuringAWaitAreSkipped) {
  start_patrol("0.2");
  // Clearing the log here leaves only the requests made from this point on, so reads[0] is the
  // delayed reading.
  meter().clear_requests();
  // The next function-3 request is answered 1000 ms late, so about five 200 ms ticks fall due
  // while it waits.
  meter().push_fault(fault(sim::Fault::delay, 3, 1, 1000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return reads_of(kLive).size() >= 5; }, 8000));
  w_->Command1_Click(0);
  const auto reads = reads_of(kLive);
  // At least 950 ms between the first two readings shows no tick sent a request while the first
  // was still waiting; 50 ms is left for timing.
  EXPECT_GE(reads[1].t_ms - reads[0].t_ms, 950) << "no reading while the first waited";
  // The timer keeps its 200 ms beat, but a reading's request lags its tick by however long
  // the page check before it took, so two neighbours may come close on a loaded machine;
  // queued ticks would put three readings within a few tens of ms.
  for (size_t k = 3; k < reads.size(); ++k)
    EXPECT_GE(reads[k].t_ms - reads[k - 2].t_ms, 200) << "no burst of queued ticks";

  // A second click on "召测数据" while a single reading waits.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !MeterLink::instance().operation_running(); }, 3000));
  w_->Check1->setChecked(false);
  meter().clear_requests();
  // Delays two function-3 requests by 400 ms each, so the single reading started below waits about
  // 800 ms.
  meter().push_fault(fault(sim::Fault::delay, 3, 2, 400));  // page read and reading
  int clicks = 0, failures = 0;
  QTimer again;
  QObject::connect(&again, &QTimer::timeout, [&] {
    ++clicks;
    w_->Command1_Click(0);
    w_->Timer2_Timer();
    // A refused tick must not leave a failure status on the busy window, which would read as a
    // failed reading.
    if (frm_press* p = frm_press::loaded()) failures += p->status().endsWith("失败!");
  });
  again.start(100);
  w_->Command1_Click(0);
  again.stop();
  // At least four presses inside the roughly 800 ms wait show that the refusals were actually
  // exercised.
  EXPECT_GE(clicks, 4);
  // One page write and one reading: nothing pressed during the wait was queued to run afterwards.
  EXPECT_EQ(page_writes(), 1);
  EXPECT_EQ(reads_of(kLive).size(), 1u);
  EXPECT_TRUE(seam_->asked().empty()) << "refused silently";
  EXPECT_EQ(failures, 0) << "a refused tick reports no failed reading";
}

// Over the network link the patrol must end however the connection goes, whether the user presses
// disconnect or the simulator stops answering.
TEST_F(Commands, PatrolEndsWithTheConnection) {
  struct Case {
    const char* name;
    bool meter_closes;  // else the user disconnects
  };
  for (const Case& c : {Case{"user disconnects", false}, Case{"meter side closes", true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(connect_network());
    ASSERT_EQ(MeterLink::instance().link_mode, LinkMode::network);
    start_patrol("0.1");
    expect_state(kRunning);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w_->log_row >= 2; }, 5000));

    if (c.meter_closes)
      meter().stop();
    else
      w_->btnconect_Click();
    // Closing on the meter side is noticed only when the socket reports it, so the end is awaited
    // rather than checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w_->patrol_on(); }, 5000));
    EXPECT_FALSE(w_->Timer2->isActive());
    EXPECT_TRUE(w_->Check1->isEnabled());
    EXPECT_TRUE(w_->Command1[1]->isEnabled());
    EXPECT_TRUE(w_->Command1[4]->isEnabled());
    // With no connection left, only the buttons that need no meter stay usable: Check1 and
    // Command1 1 and 4.
    for (int i : {0, 3, 5}) EXPECT_FALSE(w_->Command1[i]->isEnabled()) << "no connection: " << i;
    EXPECT_EQ(w_->btnconect->text(), "连接");
  }
}

// Clicking the link already chosen changes nothing, while choosing the network link ends the
// serial patrol and leaves the read button off until a connection is made.
TEST_F(Commands, OtherLinkChoiceEndsTheSerialPatrol) {
  start_patrol("0.1");
  ASSERT_TRUE(QTest::qWaitFor([&] { return w_->log_row >= 2; }, 5000));
  w_->Option1[0]->click();  // the choice already made keeps the patrol and its buttons
  expect_state(kRunning);
  EXPECT_TRUE(w_->Command1[0]->isEnabled()) << "停止";
  EXPECT_TRUE(w_->Option1[0]->isChecked());
  const int32_t rows = w_->log_row;
  // A later row proves the patrol kept ticking after the repeated choice.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w_->log_row > rows; }, 5000)) << "the patrol reads on";
  w_->Option1[1]->click();
  EXPECT_EQ(w_->Command1[0]->text(), "召测数据");
  EXPECT_FALSE(w_->Timer2->isActive());
  EXPECT_FALSE(w_->Command1[0]->isEnabled());
  EXPECT_TRUE(w_->Check1->isEnabled());
}

TEST_F(Commands, ExportWritesTheLogThroughTheSaveDialog) {
  w_->Check1->setChecked(false);
  w_->Command1_Click(0);
  // One reading first, so the log has a data row to export.
  ASSERT_EQ(w_->log_row, 2);
  // Points the export folder at the test's temporary directory, which the save dialog must offer
  // as its starting folder.
  xls_path = dir_.filePath("exports");
  QDir().mkpath(xls_path);

  const QString target = QDir(xls_path).filePath("log.xlsx");
  // The scripted seam answers the next save dialog with this path, as if the user had chosen it.
  seam_->answer_save(target);
  w_->Command1[1]->click();
  ASSERT_EQ(seam_->count(ScriptSeam::Kind::save), 1);
  const SaveRequest& req = seam_->asked()[0].save;
  EXPECT_EQ(req.folder, xls_path);
  EXPECT_EQ(req.default_ext, "xlsx");
  EXPECT_EQ(req.filter, "*.xlsx *.XLSX");
  // The offered name is 数据( + 12 digits + ); the first six digits are today's date as yyMMdd.
  const auto m = QRegularExpression("^数据\\((\\d{12})\\)$").match(req.file_name);
  ASSERT_TRUE(m.hasMatch()) << req.file_name.toStdString();
  EXPECT_TRUE(m.captured(1).startsWith(QDate::currentDate().toString("yyMMdd")));
  ASSERT_TRUE(QFile::exists(target));
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.read(2), "PK") << "an .xlsx is a zip";
  EXPECT_EQ(seam_->last()->text, "导出常规数据成功！");
  EXPECT_EQ(xls_path, dir_.filePath("exports")) << "the log export leaves the folder";

  // Cancelled: nothing written, nothing shown.
  seam_->clear();
  // nullopt stands for a cancelled dialog: the save dialog is the only one shown, and the folder
  // still holds just the first export.
  seam_->answer_save(std::nullopt);
  w_->log_xls();
  EXPECT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(QDir(xls_path).entryList(QDir::Files | QDir::Hidden).size(), 1);

  // Not writable: the failure's description, never the success text.
  seam_->clear();
  // A folder that does not exist makes the write fail; exactly one OK message follows, carrying a
  // non-empty failure text and not the success text.
  const QString nowhere = dir_.filePath("missing/log.xlsx");
  seam_->answer_save(nowhere);
  w_->log_xls();
  ASSERT_EQ(seam_->count(ScriptSeam::Kind::ok), 1);
  EXPECT_NE(seam_->last()->text, "导出常规数据成功！");
  EXPECT_FALSE(seam_->last()->text.isEmpty());
  EXPECT_FALSE(QFile::exists(nowhere));
}

// The records and harmonics windows open modeless and stay single; the settings window opens
// modal, so its button handler blocks until that window closes.
TEST_F(Commands, OtherWindowsOpen) {
  w_->Command1[3]->click();
  ASSERT_NE(frm_data::loaded(), nullptr);
  EXPECT_TRUE(frm_data::loaded()->isVisible());
  EXPECT_FALSE(frm_data::loaded()->isModal());
  EXPECT_EQ(frm_data::loaded()->windowTitle(), "数据记录");
  w_->Command1[3]->click();
  // A second press brings back the same window that frm_data::get returns for the model instead of
  // making another.
  EXPECT_EQ(frm_data::loaded(), &frm_data::get(w_->model())) << "one window";

  w_->Command1[5]->click();
  ASSERT_NE(frm_xb::loaded(), nullptr);
  EXPECT_TRUE(frm_xb::loaded()->isVisible());
  EXPECT_FALSE(frm_xb::loaded()->isModal());
  EXPECT_EQ(frm_xb::loaded()->windowTitle(), "谐波数据");

  bool was_modal = false;
  QTimer::singleShot(100, [&] {
    frm_qt* qt = frm_qt::loaded();
    ASSERT_NE(qt, nullptr);
    was_modal = qt->isVisible() && qt->isModal();
    qt->close();
  });
  w_->CurtButton2->click();
  EXPECT_TRUE(was_modal) << "the handler returns when the settings window closes";
  EXPECT_EQ(frm_qt::loaded(), nullptr);

  frm_data::loaded()->close();
  frm_xb::loaded()->close();
  // Closing a window clears what loaded() returns.
  EXPECT_EQ(frm_data::loaded(), nullptr);
}

TEST_F(Commands, ExitEndsTheRun) {
  QSignalSpy ended(w_.get(), &frm_main::run_ended);
  w_->Command1[4]->click();
  EXPECT_EQ(ended.count(), 1);
  EXPECT_TRUE(w_->unloading());
  EXPECT_TRUE(QFile::exists(QDir(dir_.path()).filePath("para.vts")));
}

// korvin keeps the port open from the first read of an operation to its end.
TEST_F(Commands, KorvinHoldsThePortThroughAnOperation) {
  // Restarts the window with the kKorvin program, whose link keeps the port open for the length of
  // an operation.
  w_ = start(kKorvin);
  MeterLink& link = MeterLink::instance();
  bool sampled = false, open_in_reading = false;
  // A fault of kind none takes the page read's turn, so the 300 ms delay falls on the reading that
  // follows it.
  meter().push_fault(fault(sim::Fault::none, 3));  // page read
  meter().push_fault(fault(sim::Fault::delay, 3, 1, 300));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Samples the port once, inside the reading's transaction and only after a reading request has
    // arrived.
    if (sampled || reads_of(kLive).empty() || !link.in_transaction()) return;
    sampled = true;
    open_in_reading = link.port_open();
  });
  poll.start(10);
  w_->Check1->setChecked(false);
  w_->Command1_Click(0);
  poll.stop();
  ASSERT_TRUE(sampled);
  EXPECT_EQ(w_->log_row, 2);
  EXPECT_TRUE(open_in_reading);
  EXPECT_FALSE(link.port_open()) << "closed after a single reading";

  start_patrol("0.1");
  expect_state(kRunning);
  // The page check of the patrol start ends by closing the port, so it is shut again before the
  // first tick.
  EXPECT_FALSE(link.port_open()) << "closed and set up after the page check";
  ASSERT_TRUE(QTest::qWaitFor([&] { return w_->log_row >= 4; }, 5000));
  EXPECT_TRUE(link.port_open()) << "open across the patrol's readings";
  w_->Command1_Click(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !link.in_transaction(); }, 3000));
  // Stopping the patrol closes the port once the last transaction ends.
  EXPECT_FALSE(link.port_open());
}

}  // namespace
