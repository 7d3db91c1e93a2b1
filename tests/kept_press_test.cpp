// Presses made while a patrol at delay 0 keeps the link busy, against the simulated meter paced
// at 9600 baud: each is kept and carried out between two readings, the patrol goes on after it,
// and no request of one operation falls between two of another. Two presses of the record
// window, against the meter at full speed: each carried out once, in the order made. A kept press
// whose button a patrol started meanwhile has locked is dropped, in each program.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "harmonics/frm_xb.h"
#include "models/tessra/frm_main_tessra.h"
#include "records/frm_data.h"
#include "settings/frm_qt.h"
#include "tests/support/cost.h"
#include "tests/support/link_watch.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/modal_closer.h"
#include "tests/support/qstring_print.h"
#include "tests/support/record_wire.h"
#include "widgets/curt_button.h"
#include "widgets/kept_presses.h"

using namespace meter;
using testsupport::fault;

namespace {

constexpr int kLive = 0x100;
constexpr int kBaud = 9600;

const Model& model_of(sim::Model m) { return m == sim::Model::korvin ? kKorvin : kVelmar; }

bool live(const sim::Request& r) { return r.function == 3 && r.start == kLive; }

// The request under way is a live read.
bool live_tx() {
  const QByteArray& tx = MeterLink::instance().tx_buf();
  return tx.size() >= 4 && (uint8_t(tx[2]) << 8 | uint8_t(tx[3])) == kLive;
}

// The main window of the program against the simulated meter paced at 9600 baud, ten records
// stored, and a clock for when things happen.
class PressFixture : public testsupport::MainWindowFixture, public ::testing::WithParamInterface<sim::Model> {
 protected:
  sim::Options options() const override {
    sim::Options o = testsupport::sim_options(GetParam());
    o.baud = kBaud;
    return o;
  }
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    const char* folder = GetParam() == sim::Model::korvin ? "korvin" : "velmar";
    ASSERT_TRUE(QFile::copy(QStringLiteral(METER_SOURCE_DIR "/apps/%1/data.vts").arg(folder), dir_.filePath("data.vts")));
    w_ = start(model_of(GetParam()));
    clock_.start();
    MeterLink::instance().com_set[2] = kBaud;
    ASSERT_TRUE(meter().set_records(10, 112));
  }
  void TearDown() override {
    QObject::disconnect(&MeterLink::instance(), nullptr, &watch_, nullptr);
    if (w_ && w_->patrol_on()) w_->Command1_Click(0);
    EXPECT_TRUE(QTest::qWaitFor([] { return !MeterWindow::link_busy(); }, 10000));
    for (QWidget* w : {static_cast<QWidget*>(frm_data::loaded()), static_cast<QWidget*>(frm_xb::loaded()),
                       static_cast<QWidget*>(frm_qt::loaded())})
      if (w) w->close();
    MainWindowFixture::TearDown();
  }
  void start_patrol() {
    w_->Check1->setChecked(true);
    w_->Text3->setText("0");
    w_->Command1_Click(0);
    ASSERT_TRUE(w_->patrol_on());
    ASSERT_TRUE(QTest::qWaitFor([&] { return live_reads() >= 4; }, 10000));
  }
  bool box(const QString& prefix) const {
    for (const auto& a : seam_->asked())
      if (a.text.startsWith(prefix)) return true;
    return false;
  }
  frm_data& records() {
    frm_data& d = frm_data::get(w_->model());
    d.show();
    return d;
  }
  frm_xb& harmonics() {
    frm_xb& xb = frm_xb::load(w_->model());
    xb.show();
    return xb;
  }

  int live_reads() {
    const auto r = meter().requests();
    return int(std::count_if(r.begin(), r.end(), live));
  }
  // Runs press `after_ms` into the wait of the next live reading (0: as soon as it waits), as a
  // user's press lands; a machine too slow to press before that reading ended tries the next.
  void press_in_reading(int after_ms, std::function<void()> press) {
    auto* once = new QObject(&MeterLink::instance());
    QObject::connect(&MeterLink::instance(), &MeterLink::transaction_started, once, [this, once, after_ms, press] {
      if (!live_tx()) return;
      once->deleteLater();
      QTimer::singleShot(after_ms, &watch_, [this, after_ms, press] { press_in_wait(after_ms, press); });
    });
  }
  // A reading that has not sent yet (its line not quiet for the frame gap) is looked at again.
  void press_in_wait(int after_ms, std::function<void()> press) {
    const MeterLink& link = MeterLink::instance();
    if (link.rx_flag() == rx_wait && live_tx())
      press();
    else if (link.in_transaction() && live_tx())
      QTimer::singleShot(1, &watch_, [this, after_ms, press] { press_in_wait(after_ms, press); });
    else
      press_in_reading(after_ms, press);
  }
  // Since the last clear: the operation's requests (all but live reads) come in one run, with no
  // reading between them, and the patrol reads again afterwards.
  void expect_one_run(const char* what) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !MeterWindow::link_busy() && live_reads() >= 2; }, 10000)) << what;
    const auto reqs = meter().requests();
    std::vector<size_t> op;
    for (size_t k = 0; k < reqs.size(); ++k)
      if (!live(reqs[k])) op.push_back(k);
    ASSERT_FALSE(op.empty()) << what << ": nothing of the operation went out";
    for (size_t k = op.front(); k <= op.back(); ++k)
      EXPECT_FALSE(live(reqs[k])) << what << ": a patrol reading inside the operation at request " << k;
    const int before = live_reads();
    EXPECT_TRUE(QTest::qWaitFor([&] { return live_reads() >= before + 3; }, 5000)) << what << ": the patrol goes on";
  }

  QObject watch_;
  QElapsedTimer clock_;
};

// Presses made while a patrol at delay 0 keeps the link busy.
class KeptPress : public PressFixture {
 protected:
  void SetUp() override {
    PressFixture::SetUp();
    if (HasFatalFailure()) return;
    // Each patrol reading's span, from its request to the end of its operation (the grid, the
    // log and the chart filled), so a press can be measured against the reading it fell into.
    QObject::connect(&MeterLink::instance(), &MeterLink::transaction_started, &watch_, [this] {
      if (live_tx()) readings_.push_back({clock_.elapsed(), -1});
    });
    QObject::connect(&MeterLink::instance(), &MeterLink::operation_finished, &watch_, [this] {
      if (!readings_.empty() && readings_.back().second < 0) readings_.back().second = clock_.elapsed();
    });
    start_patrol();
  }
  // How long the reading under way at `at` (clock_) took; 0 when none was.
  qint64 reading_at(qint64 at) const {
    for (const auto& [from, to] : readings_)
      if (from <= at && to >= at) return to - from;
    return 0;
  }

  std::vector<std::pair<qint64, qint64>> readings_;  // start and end of each live reading
};

// "仪表设置" opens the modal settings window, at whatever point of a reading it is pressed, within one
// reading's time and 100 ms (or twice what opening the window takes here, on a loaded machine); the
// patrol reads on while it is open and after it closed.
TEST_P(KeptPress, SettingsWindowOpensDuringAPatrol) {
  // The process's first settings window loads its fonts and styles: not part of any press. The
  // second shows what opening one costs on this machine now, the link aside.
  qint64 open_ms = 0;
  for (int k = 0; k < 2; ++k) {
    QElapsedTimer t;
    QTimer::singleShot(0, [&] {
      open_ms = t.elapsed();
      if (frm_qt* qt = frm_qt::loaded()) qt->close();
    });
    t.start();
    frm_qt::load(w_->model()).show_modal();
  }
  const qint64 allowance = std::max<qint64>(100, 2 * open_ms);
  int opened = 0;
  qint64 slowest = 0, slowest_bound = 0;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    QElapsedTimer since;
    qint64 took = -1, pressed_at = 0;
    bool taken = false;
    int reads_while_open = -1;
    QTimer poll;  // inside the modal window's loop: records the time, lets the patrol read, closes it
    QObject::connect(&poll, &QTimer::timeout, [&] {
      frm_qt* qt = frm_qt::loaded();
      if (!qt || !qt->isVisible()) return;
      if (took < 0) {
        took = since.elapsed();
        reads_while_open = live_reads();
      }
      if (live_reads() >= reads_while_open + 2 || since.elapsed() > took + 3000) qt->close();
    });
    poll.start(2);
    press_in_reading(13 * i, [&] {
      since.start();
      pressed_at = clock_.elapsed();
      w_->CurtButton2->click();
      taken = taken || !w_->CurtButton2->isEnabled();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return took >= 0 && !frm_qt::loaded(); }, 5000));
    poll.stop();
    opened += took >= 0;
    const qint64 reading = reading_at(pressed_at);
    EXPECT_GT(reading, 0) << "pressed while a reading waited";
    const qint64 bound = reading + allowance;
    // A sanitizer build makes the window many times slower to set up, which says nothing of the
    // wait for the link; there only the opening itself is checked.
    if (testsupport::kCostScale == 1) EXPECT_LE(took, bound) << "opened " << took << " ms after the press";
    if (took > slowest) {
      slowest = took;
      slowest_bound = bound;
    }
    EXPECT_GE(live_reads(), reads_while_open + 2) << "the patrol reads while the window is open";
    EXPECT_TRUE(w_->CurtButton2->isEnabled());
  }
  EXPECT_EQ(opened, 10);
  std::printf("opened %d of 10, the slowest %lld ms after its press (its reading + %lld ms: %lld ms)\n", opened,
              (long long)slowest, (long long)allowance, (long long)slowest_bound);
  EXPECT_TRUE(w_->patrol_on());
  const int before = live_reads();
  EXPECT_TRUE(QTest::qWaitFor([&] { return live_reads() >= before + 3; }, 5000)) << "the patrol goes on";
}

// The settings window's "召测" and "设置", the record and harmonics fetches and velmar's recording
// button, pressed while a patrol reading waits: each runs once the reading has returned, as one run
// on the wire, and none is answered as not sent.
TEST_P(KeptPress, WindowsRunDuringAPatrol) {
  struct Case {
    const char* what;
    std::function<QAbstractButton*()> button;  // null: the program has no such button
    std::function<bool()> done;  // the run's closing box has been shown, or its write went out
  };
  auto written = [this](int reg) {
    const auto reqs = meter().requests();
    return std::any_of(reqs.begin(), reqs.end(), [reg](const sim::Request& r) { return r.function == 16 && r.start == reg; });
  };
  auto settings = [this]() -> frm_qt& {
    frm_qt& qt = frm_qt::load(w_->model());
    qt.show();
    return qt;
  };
  const Case cases[] = {
      {"召测", [&] { return settings().CurtButton1[0]; }, [&] { return box("成功!"); }},
      {"设置", [&] { return settings().CurtButton1[1]; }, [&] { return !seam_->asked().empty(); }},
      {"record fetch", [&] { return records().Command1[0]; }, [&] { return box("召测数据：10"); }},
      {"harmonics fetch", [&] { return harmonics().Command1; }, [&] { return box("召测波形曲线:成功!"); }},
      {"启动记录", [&] { return records().Command3[1]; }, [&] { return written(92); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QAbstractButton* b = c.button();
    if (!b) continue;
    seam_->clear();
    meter().clear_requests();
    bool taken = false;
    press_in_reading(20, [&] {
      meter().clear_requests();
      b->click();
      taken = !b->isEnabled();
    });
    ASSERT_TRUE(QTest::qWaitFor(c.done, 30000)) << "the run ended";
    EXPECT_TRUE(taken) << "kept while the reading waited";
    EXPECT_TRUE(b->isEnabled());
    expect_one_run(c.what);
    EXPECT_FALSE(box(b->text() + ",未发送！"));
    for (QWidget* w : {static_cast<QWidget*>(frm_data::loaded()), static_cast<QWidget*>(frm_xb::loaded()),
                       static_cast<QWidget*>(frm_qt::loaded())})
      if (w) w->close();
  }
  EXPECT_TRUE(w_->patrol_on());
}

// Presses of two and three windows kept in one reply wait, of a single reading and of a patrol
// reading at delay 0, each reply 600 ms late: each is carried out once, in the order made, its
// operation one run on the wire; every button comes back and the patrol reads afterwards. The
// meter answers at full speed, so the fetches take little time.
class ManyPresses : public PressFixture {
 protected:
  enum Press { record_fetch, harmonics_fetch, settings_window };

  sim::Options options() const override { return testsupport::sim_options(GetParam()); }

  void SetUp() override {
    PressFixture::SetUp();
    if (HasFatalFailure()) return;
    records();
    harmonics();
    QObject::connect(&MeterLink::instance(), &MeterLink::transaction_started, &watch_, [this] {
      sent_.push_back({owner(), MeterLink::instance().tx_buf()});
    });
    qApp->installEventFilter(&shown_);
  }
  void TearDown() override {
    qApp->removeEventFilter(&shown_);
    PressFixture::TearDown();
  }

  // Who runs the transaction under way.
  std::string owner() const {
    const QObject* o = MeterLink::instance().operation_owner();
    if (o == w_.get()) return "main";
    if (o && o == frm_data::loaded()) return "records";
    if (o && o == frm_xb::loaded()) return "harmonics";
    return "other";
  }
  QAbstractButton* button(Press p) {
    switch (p) {
      case record_fetch: return records().Command1[0];
      case harmonics_fetch: return harmonics().Command1;
      case settings_window: break;
    }
    return w_->CurtButton2;
  }
  static std::string name(Press p) {
    return p == record_fetch ? "records" : p == harmonics_fetch ? "harmonics" : "settings";
  }

  // The settings window's showing, among the owners of the transactions.
  struct Shown : QObject {
    std::function<void()> on_show;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && qobject_cast<frm_qt*>(o) && on_show) on_show();
      return false;
    }
  } shown_;
  // Each transaction's owner and request, and the settings window's showing, in turn.
  std::vector<std::pair<std::string, QByteArray>> sent_;
};

TEST_P(ManyPresses, EachRunsOnceInTheOrderMade) {
  struct Case {
    const char* what;
    bool patrol;  // else a single reading
    std::vector<Press> presses;
  };
  const Case cases[] = {
      {"two windows, single reading", false, {record_fetch, harmonics_fetch}},
      {"three windows, single reading", false, {harmonics_fetch, settings_window, record_fetch}},
      {"two windows, patrol", true, {harmonics_fetch, record_fetch}},
      {"three windows, patrol", true, {settings_window, record_fetch, harmonics_fetch}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seam_->clear();
    meter().clear_requests();
    sent_.clear();
    int settings_shown = 0;
    shown_.on_show = [&] {
      ++settings_shown;
      sent_.push_back({"settings", {}});
    };
    if (c.patrol) {
      start_patrol();
      if (HasFatalFailure()) return;
    }
    // Two, so that the reading whose start the presses wait for is late whether or not the one
    // under way has reached the meter yet.
    sim::Fault late = fault(sim::Fault::delay, 3, c.patrol ? 2 : 1, 600);
    late.start = kLive;
    meter().push_fault(late);
    std::vector<QAbstractButton*> buttons;
    for (Press p : c.presses) buttons.push_back(button(p));
    std::vector<bool> taken;
    press_in_reading(0, [&] {
      for (QAbstractButton* b : buttons) {
        b->click();
        taken.push_back(!b->isEnabled());
      }
    });
    const bool records_pressed = std::count(c.presses.begin(), c.presses.end(), record_fetch) > 0;
    const bool harmonics_pressed = std::count(c.presses.begin(), c.presses.end(), harmonics_fetch) > 0;
    auto fetches_done = [&] {
      return (!records_pressed || box("召测数据：10")) && (!harmonics_pressed || box("召测波形曲线:成功!"));
    };
    // The settings window is modal: closed from its own loop once the fetches pressed with it are done.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (frm_qt* qt = frm_qt::loaded(); qt && qt->isVisible() && fetches_done()) qt->close();
    });
    closer.start(20);
    if (!c.patrol) {
      w_->Check1->setChecked(false);
      w_->Command1_Click(0);
    }
    const bool settings_pressed = std::count(c.presses.begin(), c.presses.end(), settings_window) > 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // A patrol at delay 0 leaves the link free only for moments between its readings.
          return fetches_done() && settings_shown == int(settings_pressed) && !frm_qt::loaded() &&
                 (c.patrol || !MeterWindow::link_busy());
        },
        30000)) << [&] {
      std::string t = "transactions by";
      for (const auto& [who, tx] : sent_) t += " " + who;
      return t;
    }();
    closer.stop();
    EXPECT_EQ(taken, std::vector<bool>(buttons.size(), true)) << "each press kept while the reading waited";
    for (QAbstractButton* b : buttons) EXPECT_TRUE(b->isEnabled()) << "its button back";
    EXPECT_TRUE(w_->Command1[0]->isEnabled());
    EXPECT_FALSE(KeptPresses::instance().pending());
    // The patrol reads on afterwards; after a single reading, one started now reads.
    if (!c.patrol) {
      start_patrol();
      if (HasFatalFailure()) return;
    } else {
      const int before = live_reads();
      EXPECT_TRUE(QTest::qWaitFor([&] { return live_reads() >= before + 3; }, 5000)) << "the patrol goes on";
    }
    w_->Command1_Click(0);
    ASSERT_TRUE(QTest::qWaitFor([] { return !MeterWindow::link_busy(); }, 10000));

    // On the wire: every request is a transaction's, in turn, none inside another.
    const auto reqs = meter().requests();
    std::vector<std::string> runs;
    size_t k = 0;
    for (const auto& [who, tx] : sent_) {
      if (who != "settings") {
        ASSERT_LT(k, reqs.size()) << "a transaction that sent nothing";
        EXPECT_EQ(reqs[k].frame, tx) << "request " << k;
        ++k;
      }
      if (runs.empty() || runs.back() != who) runs.push_back(who);
    }
    EXPECT_EQ(k, reqs.size()) << "a request of no transaction";
    std::vector<std::string> want = {"main"};
    for (Press p : c.presses) want.push_back(name(p));
    want.push_back("main");
    EXPECT_EQ(runs, want) << "each press's operation once, in the order made, between the readings";
    EXPECT_EQ(settings_shown, int(settings_pressed));
    for (const char* b : {"召测数据：10", "召测波形曲线:成功!"})
      EXPECT_LE(std::count_if(seam_->asked().begin(), seam_->asked().end(), [b](const auto& a) { return a.text.startsWith(b); }), 1)
          << b;
  }
}

// Two presses of velmar's record window, the meter at full speed: each is carried out once, in
// the order made, whatever held the link when it was made, and its button comes back.
class RecordWindowPresses : public PressFixture {
 protected:
  enum Press { stop_recording, start_recording, clear_recording, fetch };  // a recording press: its index

  sim::Options options() const override { return testsupport::sim_options(GetParam()); }

  QAbstractButton* button(Press p) { return p == fetch ? records().Command1[0] : records().Command3[p]; }
  // What the press puts on the wire: its write to `rec_ctl`, or the fetch of the ten records.
  static std::vector<std::string> wire_of(Press p) {
    if (p == fetch) return {"page 1", "info", "page 1", "info", "block 6 1680"};
    return {"write 92 " + std::to_string(int(p))};
  }
  std::vector<std::string> wire() { return testsupport::record_wire(meter()); }
  // The link free with nothing kept, once `want` has had time to go out; the wire as it is then.
  std::vector<std::string> wire_when_done(const std::vector<std::string>& want) {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !MeterWindow::link_busy() && !KeptPresses::instance().pending() && wire().size() >= want.size(); },
        10000)) << "as many requests as wanted";
    return wire();
  }
  // No box but the fetch's closing one.
  void expect_no_other_box() {
    for (const auto& a : seam_->asked()) EXPECT_TRUE(a.text.startsWith("召测数据：10")) << a.text.toStdString();
  }
};

// Both pressed inside the reply wait of a single reading.
TEST_P(RecordWindowPresses, TwoKeptInOneReplyWaitRunInTheOrderMade) {
  const std::vector<Press> cases[] = {
      {start_recording, clear_recording},
      {start_recording, fetch},
      {fetch, stop_recording},
  };
  w_->Check1->setChecked(false);
  for (const std::vector<Press>& presses : cases) {
    SCOPED_TRACE(wire_of(presses[0])[0] + ", then " + wire_of(presses[1])[0]);
    ASSERT_TRUE(meter().set_records(10, 112));  // "清零" clears them
    seam_->clear();
    meter().clear_requests();
    sim::Fault late = fault(sim::Fault::delay, 3, 1, 400);
    late.start = kLive;
    meter().push_fault(late);
    std::vector<bool> taken;
    const auto in_wait = testsupport::in_reply_wait(
        [&] {
          for (Press p : presses) {
            button(p)->click();
            taken.push_back(!button(p)->isEnabled());
          }
        },
        live_tx);
    w_->Command1_Click(0);
    EXPECT_EQ(taken, std::vector<bool>(presses.size(), true)) << "each kept, its button off";
    std::vector<std::string> want = {"page 0", "block 0 2", "block 256 54"};
    for (Press p : presses) {
      const std::vector<std::string> its = wire_of(p);
      want.insert(want.end(), its.begin(), its.end());
    }
    EXPECT_EQ(wire_when_done(want), want);
    for (Press p : presses) EXPECT_TRUE(button(p)->isEnabled());
    expect_no_other_box();
  }
}

// The fetch pressed while the window's own recording write waits for its late reply: no run of
// the window is under way, so the fetch is kept and follows the write.
TEST_P(RecordWindowPresses, FetchPressedDuringTheWindowsOwnRecordingWrite) {
  sim::Fault late = fault(sim::Fault::delay, 16, 1, 400);
  late.start = 92;
  meter().push_fault(late);
  bool kept = false;
  const auto in_wait = testsupport::in_reply_wait(
      [&] {
        button(fetch)->click();
        kept = !button(fetch)->isEnabled();
      },
      [] {
        const QByteArray& tx = MeterLink::instance().tx_buf();
        return tx.size() >= 4 && tx[1] == 16 && (uint8_t(tx[2]) << 8 | uint8_t(tx[3])) == 92;
      });
  meter().clear_requests();
  button(start_recording)->click();
  EXPECT_TRUE(kept) << "kept, its button off, while the write waits";
  std::vector<std::string> want = wire_of(start_recording);
  for (const std::string& s : wire_of(fetch)) want.push_back(s);
  EXPECT_EQ(wire_when_done(want), want);
  EXPECT_TRUE(box("召测数据：10"));
  EXPECT_TRUE(button(fetch)->isEnabled());
  EXPECT_EQ(button(fetch)->text(), "召测数据");
  expect_no_other_box();
}

// "停止", "召测数据" and "召测数据记录" pressed in one patrol reading's wait, the meter at full speed:
// the kept "召测数据" starts the patrol again, which locks "召测数据记录", so its press, kept after
// it, is dropped without a word; no record window opens over the patrol, and its button stays
// locked until "停止".
class LockedMeanwhile : public testsupport::MainWindowFixture, public ::testing::WithParamInterface<sim::Model> {
 protected:
  sim::Options options() const override { return testsupport::sim_options(GetParam()); }
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    w_.reset();
    if (GetParam() == sim::Model::tessra) {
      w_ = std::make_unique<frm_main_tessra>(kTessra);
      w_->Form_Load();
    } else {
      w_ = start(model_of(GetParam()));
    }
  }
  void TearDown() override {
    if (w_ && w_->patrol_on()) w_->Command1_Click(0);
    EXPECT_TRUE(QTest::qWaitFor([] { return !MeterWindow::link_busy(); }, 10000));
    if (frm_data* d = frm_data::loaded()) d->close();
    MainWindowFixture::TearDown();
  }
  // Since the last clear: the page check's read-back, then a live read; the patrol started
  // again and ticks once more.
  bool patrol_read_again() {
    const auto r = meter().requests();
    const auto check = std::find_if(r.begin(), r.end(), [](const sim::Request& q) { return q.function == 3 && q.start == 0; });
    return check != r.end() && std::any_of(check, r.end(), live);
  }
};

TEST_P(LockedMeanwhile, KeptRecordPressAfterAPatrolStartIsDropped) {
  QAbstractButton& read = *w_->Command1[0];
  QAbstractButton& records = *w_->Command1[3];
  w_->Check1->setChecked(true);
  w_->Text3->setText("0");
  read.click();
  ASSERT_TRUE(w_->patrol_on());
  ASSERT_TRUE(QTest::qWaitFor([&] { return patrol_read_again(); }, 10000));
  ASSERT_FALSE(records.isEnabled()) << "locked by the patrol";

  bool opened = false, patrol_when_opened = false;
  const auto closer = testsupport::close_modal_when_shown<frm_data>([&](frm_data&) {
    opened = true;
    patrol_when_opened = w_->patrol_on();
  });
  sim::Fault late = fault(sim::Fault::delay, 3, 1, 400);
  late.start = kLive;
  meter().push_fault(late);
  bool stopped = false, start_kept = false, record_kept = false;
  const auto in_wait = testsupport::in_reply_wait(
      [&] {
        meter().clear_requests();
        read.click();  // "停止"
        stopped = !w_->patrol_on() && records.isEnabled();
        read.click();  // "召测数据"
        start_kept = !w_->patrol_on() && !read.isEnabled();
        records.click();
        record_kept = !records.isEnabled();
      },
      live_tx);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stopped && patrol_read_again() && !KeptPresses::instance().pending(); }, 10000));
  EXPECT_TRUE(start_kept);
  EXPECT_TRUE(record_kept);
  EXPECT_TRUE(w_->patrol_on()) << "the kept start ran";
  EXPECT_FALSE(opened) << (patrol_when_opened ? "opened over the patrol" : "opened before the patrol started");
  EXPECT_FALSE(records.isEnabled()) << "as the patrol left it";
  EXPECT_TRUE(read.isEnabled()) << "\"停止\" within reach";
  EXPECT_TRUE(seam_->asked().empty()) << "dropped without a message";

  read.click();  // "停止"
  EXPECT_FALSE(w_->patrol_on());
  EXPECT_TRUE(records.isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([] { return !MeterWindow::link_busy(); }, 5000));
  EXPECT_FALSE(opened) << "the dropped press does not come back";
  EXPECT_FALSE(KeptPresses::instance().pending());
}

INSTANTIATE_TEST_SUITE_P(Models, LockedMeanwhile,
                         ::testing::Values(sim::Model::velmar, sim::Model::tessra, sim::Model::korvin),
                         testsupport::model_param_name);

INSTANTIATE_TEST_SUITE_P(Models, RecordWindowPresses, ::testing::Values(sim::Model::velmar), testsupport::model_param_name);

INSTANTIATE_TEST_SUITE_P(Models, ManyPresses, ::testing::Values(sim::Model::velmar, sim::Model::korvin),
                         testsupport::model_param_name);

INSTANTIATE_TEST_SUITE_P(Models, KeptPress, ::testing::Values(sim::Model::velmar, sim::Model::korvin),
                         testsupport::model_param_name);

}  // namespace
