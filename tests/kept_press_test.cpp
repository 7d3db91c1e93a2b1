// Presses made while a patrol at delay 0 keeps the link busy, against the simulated meter paced
// at 9600 baud: each is kept and carried out between two readings, the patrol goes on after it,
// and no request of one operation falls between two of another.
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
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "harmonics/frm_xb.h"
#include "records/frm_data.h"
#include "settings/frm_qt.h"
#include "tests/support/cost.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qstring_print.h"
#include "widgets/curt_button.h"

using namespace meter;

namespace {

constexpr int kLive = 0x100;
constexpr int kBaud = 9600;

const Model& model_of(sim::Model m) { return m == sim::Model::korvin ? kKorvin : kVelmar; }

bool live(const sim::Request& r) { return r.function == 3 && r.start == kLive; }

class KeptPress : public testsupport::MainWindowFixture, public ::testing::WithParamInterface<sim::Model> {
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
    // Each patrol reading's span, from its request to the end of its operation (the grid, the
    // log and the chart filled), so a press can be measured against the reading it fell into.
    QObject::connect(&MeterLink::instance(), &MeterLink::transaction_started, &watch_, [this] {
      if (live_tx()) readings_.push_back({clock_.elapsed(), -1});
    });
    QObject::connect(&MeterLink::instance(), &MeterLink::operation_finished, &watch_, [this] {
      if (!readings_.empty() && readings_.back().second < 0) readings_.back().second = clock_.elapsed();
    });
    MeterLink::instance().com_set[2] = kBaud;
    ASSERT_TRUE(meter().set_records(10, 112));
    w_->Check1->setChecked(true);
    w_->Text3->setText("0");
    w_->Command1_Click(0);
    ASSERT_TRUE(w_->patrol_on());
    ASSERT_TRUE(QTest::qWaitFor([&] { return live_reads() >= 4; }, 10000));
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

  static bool live_tx() {
    const QByteArray& tx = MeterLink::instance().tx_buf();
    return tx.size() >= 4 && (uint8_t(tx[2]) << 8 | uint8_t(tx[3])) == kLive;
  }
  // How long the reading under way at `at` (clock_) took; 0 when none was.
  qint64 reading_at(qint64 at) const {
    for (const auto& [from, to] : readings_)
      if (from <= at && to >= at) return to - from;
    return 0;
  }

  int live_reads() {
    const auto r = meter().requests();
    return int(std::count_if(r.begin(), r.end(), live));
  }
  // Runs press `after_ms` into the wait of the next patrol reading, as a user's press lands.
  void press_in_reading(int after_ms, std::function<void()> press) {
    auto* once = new QObject(&MeterLink::instance());
    QObject::connect(&MeterLink::instance(), &MeterLink::transaction_started, once, [once, after_ms, press] {
      if (!live_tx()) return;
      once->deleteLater();
      QTimer::singleShot(after_ms, press);
    });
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

// The settings window's "召测" and "设置", and the record and harmonics fetches, pressed while a patrol
// reading waits: each runs once the reading has returned, as one run on the wire.
TEST_P(KeptPress, WindowsRunDuringAPatrol) {
  struct Case {
    const char* what;
    std::function<QAbstractButton*()> button;
    std::function<bool()> done;  // the run's closing box has been shown
  };
  auto box = [this](const QString& prefix) {
    for (const auto& a : seam_->asked())
      if (a.text.startsWith(prefix)) return true;
    return false;
  };
  auto settings = [this]() -> frm_qt& {
    frm_qt& qt = frm_qt::load(w_->model());
    qt.show();
    return qt;
  };
  auto records = [this]() -> frm_data& {
    frm_data& d = frm_data::get(w_->model());
    d.show();
    return d;
  };
  auto harmonics = [this]() -> frm_xb& {
    frm_xb& xb = frm_xb::load(w_->model());
    xb.show();
    return xb;
  };
  const Case cases[] = {
      {"召测", [&] { return settings().CurtButton1[0]; }, [&] { return box("成功!"); }},
      {"设置", [&] { return settings().CurtButton1[1]; }, [&] { return !seam_->asked().empty(); }},
      {"record fetch", [&] { return records().Command1[0]; }, [&] { return box("召测数据：10"); }},
      {"harmonics fetch", [&] { return harmonics().Command1; }, [&] { return box("召测波形曲线:成功!"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QAbstractButton* b = c.button();
    seam_->clear();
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
    for (QWidget* w : {static_cast<QWidget*>(frm_data::loaded()), static_cast<QWidget*>(frm_xb::loaded()),
                       static_cast<QWidget*>(frm_qt::loaded())})
      if (w) w->close();
  }
  EXPECT_TRUE(w_->patrol_on());
}

INSTANTIATE_TEST_SUITE_P(Models, KeptPress, ::testing::Values(sim::Model::velmar, sim::Model::korvin),
                         testsupport::model_param_name);

}  // namespace
