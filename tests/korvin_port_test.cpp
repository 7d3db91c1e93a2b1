// korvin_modbus's one serial port against the simulated korvin meter's pty: the main window keeps
// it open through an operation and closes it at each closing point; the record window holds it
// through a fetch and reports its export errors; a port left open between transactions whose
// adapter is pulled. Asserted on the link (open state, opens) and on the wire.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <gtest/gtest.h>

#include "harmonics/frm_xb.h"
#include "main/frm_press.h"
#include "records/frm_data.h"
#include "settings/frm_qt.h"
#include "tests/support/cost.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/record_wire.h"
#include "tests/support/qstring_print.h"
#include "widgets/curt_button.h"
#include "widgets/grid/f1book.h"

using namespace meter;
using testsupport::fault;

namespace {

constexpr int kLive = 0x100;

// Runs f when the watched widget is shown.
class OnShow : public QObject {
 public:
  OnShow(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* ev) override {
    if (ev->type() == QEvent::Show) f_();
    return false;
  }

 private:
  std::function<void()> f_;
};

class KorvinPort : public testsupport::MainWindowFixture {
 protected:
  sim::Options options() const override { return testsupport::sim_options(sim::Model::korvin); }
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QFile::copy(METER_SOURCE_DIR "/apps/korvin/data.vts", dir_.filePath("data.vts")));
    w_ = start(kKorvin);
    link().com_set[2] = 115200;  // small fetches: no estimate question
    // After each transaction: its function and start register, and whether the port is open.
    QObject::connect(&link(), &MeterLink::transaction_finished, &watch_, [this] {
      const QByteArray& tx = link().tx_buf();
      after_.push_back({int(uint8_t(tx[1])), uint8_t(tx[2]) << 8 | uint8_t(tx[3]), link().port_open()});
    });
    meter().clear_requests();
  }
  void TearDown() override {
    for (QWidget* w : {static_cast<QWidget*>(frm_data::loaded()), static_cast<QWidget*>(frm_xb::loaded())})
      if (w) w->close();
    if (w_ && w_->patrol_on()) w_->Command1_Click(0);
    EXPECT_TRUE(QTest::qWaitFor([] { return !MeterWindow::link_busy(); }, 5000));
    MainWindowFixture::TearDown();
  }

  static MeterLink& link() { return MeterLink::instance(); }
  int opens() const { return link().port_opens() - opens0_; }
  void mark() {
    opens0_ = link().port_opens();
    after_.clear();
    meter().clear_requests();
    seam_->clear();
  }
  std::vector<QString> boxes() const {
    std::vector<QString> out;
    for (const ScriptSeam::Asked& a : seam_->asked())
      if (a.kind != ScriptSeam::Kind::save) out.push_back(a.text);
    return out;
  }
  int live_reads() const {
    int n = 0;
    for (const sim::Request& r : meter_->requests()) n += r.function == 3 && r.start == kLive;
    return n;
  }
  void start_patrol() {
    w_->Check1->setChecked(true);
    w_->Text3->setText("0.1");
    w_->Command1_Click(0);
  }
  bool readings_reach(int row) {
    return QTest::qWaitFor([&] { return w_->log_row >= row && !link().in_transaction(); }, 8000);
  }

  struct After {
    int function, start;
    bool open;
    bool operator==(const After&) const = default;
    friend void PrintTo(const After& a, std::ostream* os) {
      *os << "(" << a.function << " " << a.start << (a.open ? " open)" : " closed)");
    }
  };
  std::vector<After> after_;
  QObject watch_;
  int opens0_ = 0;
};


TEST_F(KorvinPort, SingleReadingKeepsThePortUntilItsEnd) {
  mark();
  w_->Check1->setChecked(false);
  w_->Command1_Click(0);
  EXPECT_EQ(w_->log_row, 2);
  // The page-word write opens and closes the port; the page read opens it and leaves it open;
  // after the check the port is closed and set up, the reading opens it and its end closes it.
  const std::vector<After> want{{16, 0, false}, {3, 0, true}, {3, kLive, true}};
  EXPECT_EQ(after_, want);
  EXPECT_EQ(opens(), 3);
  EXPECT_FALSE(link().port_open());
  EXPECT_TRUE(boxes().empty());
}

// The held set-up is the one made after the page check: a later change of the baud rate in the
// main window does not reach the patrol's readings, which open the port once between them.
TEST_F(KorvinPort, PatrolKeepsThePortAndItsSetUp) {
  mark();
  start_patrol();
  EXPECT_FALSE(link().port_open()) << "closed and set up after the page check";
  EXPECT_EQ(opens(), 2);
  link().com_set[2] = 9600;
  ASSERT_TRUE(readings_reach(4));
  EXPECT_TRUE(link().port_open());
  EXPECT_EQ(opens(), 3) << "one open for all the patrol's readings";
  EXPECT_EQ(link().wire_settings(), "115200,n,8,1");

  w_->Command1_Click(0);
  ASSERT_TRUE(QTest::qWaitFor([] { return !link().in_transaction(); }, 3000));
  EXPECT_FALSE(link().port_open()) << "\"停止\" closes it";
  EXPECT_TRUE(boxes().empty());
}

// A read that cannot open the port fails as a reading; the port stays closed and the next tick
// opens it. A cancelled log export closes the port, without a message.
TEST_F(KorvinPort, OpenErrorFailsTheReadingAndTheNextOneOpensAgain) {
  start_patrol();
  ASSERT_TRUE(readings_reach(2));
  ASSERT_TRUE(link().port_open());
  QSerialPort other(meter().link_path());
  // The cancel comes while no reading waits, so the port closes at once.
  ASSERT_TRUE(QTest::qWaitFor([] { return !link().in_transaction(); }, 3000));
  mark();
  w_->Command1_Click(1);
  EXPECT_FALSE(link().port_open()) << "a cancelled export closes the port";
  EXPECT_TRUE(boxes().empty());
  ASSERT_TRUE(other.open(QIODevice::ReadWrite));  // another program takes the port
  const int row = w_->log_row;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !after_.empty() && !link().in_transaction(); }, 3000));
  EXPECT_FALSE(after_.front().open);
  EXPECT_EQ(w_->log_row, row) << "the reading failed";
  EXPECT_TRUE(frm_press::get().status().startsWith("召测静态参数:失败!\n")) << frm_press::get().status().toStdString();
  EXPECT_EQ(live_reads(), 0);
  other.close();
  ASSERT_TRUE(readings_reach(row + 2));
  EXPECT_TRUE(link().port_open());
}

// Page check failures: the message, then the port closed; the patrol stays blocked. The page
// read that fails three times has left the port open until then.
TEST_F(KorvinPort, FailedPageCheckClosesThePort) {
  struct Case {
    const char* name;
    bool patrol;
    std::vector<sim::Fault> faults;
    uint32_t page;
    const char* box;
    bool open_after_read;
  } cases[] = {
      {"page 2", true, {fault(sim::Fault::stuck_page, 16)}, 2, "页面位置为第2页，请重新定位！", true},
      {"page read silent", false, {fault(sim::Fault::silence, 3, 3)}, 0, "召测页面信息失败！\n\r", true},
      // Its echo may still come: the port stays open for it after the write.
      {"page write silent", true, {fault(sim::Fault::silence, 16)}, 0, "锁定0页数据失败！", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    meter().set_long(0, int32_t(c.page));
    for (const sim::Fault& f : c.faults) meter().push_fault(f);
    mark();
    w_->Check1->setChecked(c.patrol);
    w_->Text3->setText("0.1");
    w_->Command1_Click(0);
    EXPECT_EQ(boxes(), std::vector<QString>{c.box});
    EXPECT_EQ(after_.back().open, c.open_after_read);
    // Closed, once nothing is on its way over it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !link().port_open(); }, 10000));
    EXPECT_EQ(live_reads(), 0);
    EXPECT_FALSE(w_->Timer2->isActive());
    if (c.patrol) w_->Command1_Click(0);
    meter().clear_faults();
  }
  meter().set_long(0, 0);
}

// "延时时间最大1分钟！" sends nothing and leaves a kept port alone; a successful export too.
TEST_F(KorvinPort, DelayRefusalAndExportLeaveThePort) {
  start_patrol();
  ASSERT_TRUE(readings_reach(2));
  w_->Command1_Click(0);  // the patrol off; the port closed
  ASSERT_TRUE(QTest::qWaitFor([] { return !link().in_transaction(); }, 3000));
  mark();
  w_->Text3->setText("66");
  w_->Command1_Click(0);
  EXPECT_EQ(boxes(), std::vector<QString>{"延时时间最大1分钟！"});
  EXPECT_TRUE(meter().requests().empty());
  EXPECT_EQ(opens(), 0);

  start_patrol();
  ASSERT_TRUE(readings_reach(w_->log_row + 1));
  ASSERT_TRUE(QTest::qWaitFor([] { return !link().in_transaction(); }, 3000));
  ASSERT_TRUE(link().port_open());
  mark();
  seam_->answer_save(dir_.filePath("数据.xlsx"));
  w_->Command1_Click(1);
  EXPECT_EQ(boxes(), std::vector<QString>{"导出常规数据成功！"});
  EXPECT_TRUE(link().port_open()) << "left as it was";
  EXPECT_EQ(opens(), 0);
}

// "召测数据记录" and "召测谐波、波形" during a reading: the port closes as the reading's read
// ends, before the window can send anything, and the window is shown.
TEST_F(KorvinPort, OtherWindowsCloseThePort) {
  struct Case {
    int button;
    std::function<QWidget*()> loaded;
  } cases[] = {
      {3, [] { return static_cast<QWidget*>(frm_data::loaded()); }},
      {5, [] { return static_cast<QWidget*>(frm_xb::loaded()); }},
  };
  w_->Check1->setChecked(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    sim::Fault slow = fault(sim::Fault::delay, 3, 1, 300);
    slow.start = kLive;
    meter().push_fault(slow);
    mark();
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (clicked || live_reads() == 0 || !link().in_transaction()) return;
      clicked = true;
      w_->Command1[c.button]->click();
    });
    poll.start(10);
    w_->Command1_Click(0);
    poll.stop();
    ASSERT_TRUE(clicked);
    ASSERT_NE(c.loaded(), nullptr);
    EXPECT_TRUE(c.loaded()->isVisible());
    EXPECT_EQ(w_->log_row, int(c.button == 3 ? 2 : 3)) << "the reading completes";
    ASSERT_FALSE(after_.empty());
    EXPECT_EQ(after_.back(), (After{3, kLive, false}));
    EXPECT_FALSE(link().port_open());
  }
}

class KorvinRecordPort : public KorvinPort {
 protected:
  void SetUp() override {
    KorvinPort::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(meter().set_records(40, 112));  // two blocks
    w_->hide();
    rec_ = &frm_data::get(w_->model());
    rec_->show();
    mark();
  }
  // Runs f once, inside the wait for the first block read.
  void during_block(std::function<void()> f) { testsupport::during_block(6, std::move(f)); }
  int blocks() const {
    int n = 0;
    for (const sim::Request& r : meter_->requests()) n += r.function == 3 && r.count > 6;
    return n;
  }
  frm_data* rec_ = nullptr;
};

// A fetch holds the port from its first request to its end, whether it completes or is stopped;
// only the fetch's own boxes are shown.
TEST_F(KorvinRecordPort, FetchHoldsThePortToItsEnd) {
  bool open_in_fetch = false;
  during_block([&] { open_in_fetch = link().port_open(); });
  rec_->Command1[0]->click();
  EXPECT_TRUE(open_in_fetch);
  EXPECT_EQ(opens(), 1);
  EXPECT_FALSE(link().port_open());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(boxes()[0].startsWith("召测数据：40,耗时:")) << boxes()[0].toStdString();

  mark();
  during_block([&] { rec_->Command1[0]->click(); });
  rec_->Command1[0]->click();
  EXPECT_EQ(blocks(), 1) << "stopped after its first block";
  EXPECT_FALSE(link().port_open());
  EXPECT_TRUE(boxes().empty());

  // "返回主界面" during a fetch: the fetch ends, its port is closed and the window unloaded.
  mark();
  during_block([&] { rec_->Command1[3]->click(); });
  rec_->Command1[0]->click();
  ASSERT_TRUE(QTest::qWaitFor([] { return frm_data::loaded() == nullptr; }, 3000));
  // Open only until the abandoned block's reply has come.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !link().port_open(); }, 3000));
  EXPECT_TRUE(boxes().empty());
}

// Export errors are shown with their description: a cancelled dialog with the dialog layer's
// text, a workbook that cannot be written with the file's error.
TEST_F(KorvinRecordPort, ExportErrorsAreShown) {
  rec_->Command1[2]->click();
  EXPECT_EQ(boxes(), std::vector<QString>{save_cancelled});
  EXPECT_FALSE(link().port_open());

  mark();
  seam_->answer_save(dir_.filePath("no/such/folder/x.xlsx"));
  rec_->Command1[2]->click();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_FALSE(boxes()[0].isEmpty());
  EXPECT_NE(boxes()[0], save_cancelled);
  EXPECT_TRUE(meter().requests().empty());

  mark();
  seam_->answer_save(dir_.filePath("记录.xlsx"));
  rec_->Command1[2]->click();
  EXPECT_EQ(boxes(), std::vector<QString>{"导出记录成功！"});
}

// A cancelled export during a fetch closes the port the fetch held; the fetch goes on, opening
// the port for each further request, completes, and leaves the port closed.
TEST_F(KorvinRecordPort, CancelledExportDuringAFetch) {
  sim::Fault slow = fault(sim::Fault::delay, 3, 1, 300);
  slow.start = 6;
  meter().push_fault(slow);
  during_block([&] { rec_->Command1[2]->click(); });
  rec_->Command1[0]->click();
  const std::vector<QString> shown = boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], save_cancelled);
  EXPECT_TRUE(shown[1].startsWith("召测数据：40,耗时:")) << shown[1].toStdString();
  EXPECT_EQ(blocks(), 2);
  EXPECT_EQ(opens(), 2) << "held up to the cancel; the last block opens it again";
  EXPECT_FALSE(link().port_open());
  EXPECT_EQ(rec_->F1Book1->RowCount(), 40);
}

// The adapter pulled while the port stays open between transactions: the simulator's pty goes,
// and comes back at the same path.
class KorvinPulledPort : public KorvinPort {
 protected:
  sim::Options options() const override {
    sim::Options o = KorvinPort::options();
    o.tcp_port = -1;
    o.link_path = tty_dir_.filePath("ttyPulled");
    return o;
  }
  void SetUp() override {
    ASSERT_TRUE(tty_dir_.isValid());
    KorvinPort::SetUp();
    if (HasFatalFailure()) return;
    seam_ = under_box_ = new UnderBox;
    set_msg(std::unique_ptr<MsgSeam>(under_box_));
  }
  void TearDown() override {
    if (frm_qt* w = frm_qt::loaded()) w->close();
    KorvinPort::TearDown();
  }

  void pull() { meter().stop(); }
  void plug_back() {
    QString error;
    ASSERT_TRUE(meter().start(&error)) << error.toStdString();
  }
  // What a port at the simulator's path says while nothing is there.
  QString open_error() const {
    QSerialPort probe(meter_->link_path());
    EXPECT_FALSE(probe.open(QIODevice::ReadWrite));
    return probe.errorString();
  }
  // The GUI thread's processor time over `ms` of its event loop, as a share of the time passed.
  static double cost_share(int ms) {
    const double cpu0 = testsupport::thread_cpu_ms();
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return (testsupport::thread_cpu_ms() - cpu0) / double(t.elapsed());
  }
  static constexpr double kIdle = 0.05 * testsupport::kCostScale;

  // The script seam, which runs `step` once inside the first box that shows `text`, while that
  // box is open.
  struct UnderBox : ScriptSeam {
    QString text;
    std::function<void()> step;
    void ok(QWidget* parent, const QString& shown, const QString& title) override {
      ScriptSeam::ok(parent, shown, title);
      if (step && shown == text) std::exchange(step, nullptr)();
    }
  };
  UnderBox* under_box_ = nullptr;
  QTemporaryDir tty_dir_;
};

// Pulled right after a patrol's reading, while the kept port waits for the next tick: the port
// is closed and the program idles; that tick's reading fails with the port's description, and a
// later one reads from the meter back at its path.
TEST_F(KorvinPulledPort, KeptPortInAPatrolsDelay) {
  w_->Check1->setChecked(true);
  w_->Text3->setText("2");
  w_->Command1_Click(0);
  ASSERT_TRUE(readings_reach(2));
  ASSERT_TRUE(link().port_open()) << "kept";

  pull();
  const size_t done = after_.size();
  const double share = cost_share(1000);
  EXPECT_LT(share, kIdle) << "the processor share while the port waits for the tick";
  EXPECT_FALSE(link().port_open()) << "left open on a dead descriptor";

  const int row = w_->log_row;
  ASSERT_TRUE(QTest::qWaitFor([&] { return after_.size() > done && !link().in_transaction(); }, 5000));
  EXPECT_EQ(w_->log_row, row) << "the reading failed";
  EXPECT_EQ(frm_press::get().status(), "召测静态参数:失败!\n" + open_error());

  plug_back();
  ASSERT_TRUE(readings_reach(row + 1));
  EXPECT_TRUE(link().port_open());
}

// Pulled while the settings read's closing box is open, the port held until the box closes:
// the port is closed and the program idles under the box; the next "召测" ends with the port's
// description, and with the meter back at its path it reads.
TEST_F(KorvinPulledPort, HeldPortUnderABox) {
  frm_qt& qt = frm_qt::load(w_->model());
  qt.show();
  bool held = false, open_after = true;
  double share = 1;
  under_box_->text = "成功!";
  under_box_->step = [&] {
    held = link().port_open();
    pull();
    share = cost_share(1000);
    open_after = link().port_open();
  };
  qt.CurtButton1[0]->click();
  ASSERT_EQ(boxes(), std::vector<QString>{"成功!"});
  EXPECT_TRUE(held) << "held under the box";
  EXPECT_LT(share, kIdle) << "the processor share while the box is open";
  EXPECT_FALSE(open_after) << "left open on a dead descriptor";
  EXPECT_FALSE(link().port_open());

  mark();
  qt.CurtButton1[0]->click();
  EXPECT_EQ(boxes(), std::vector<QString>{open_error()});
  EXPECT_TRUE(meter().requests().empty());

  plug_back();
  mark();
  qt.CurtButton1[0]->click();
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
  EXPECT_FALSE(link().port_open());
}

}  // namespace
