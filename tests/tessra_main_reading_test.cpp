// tessra_modbus's main window against the simulated three-phase meter over its pty: four live
// blocks into four sheets of both grids, the six-curve trend chart, the busy dialog around the
// page check, and the commands that wait for a reading to return.
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QGraphicsView>
#include <QStackedWidget>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "harmonics/frm_xb.h"
#include "main/frm_press.h"
#include "models/tessra/frm_main_tessra.h"
#include "records/frm_data.h"
#include "tests/support/link_watch.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/modal_closer.h"
#include "widgets/chart/pego.h"
#include "widgets/grid/f1book.h"

using namespace meter;
using testsupport::fault;

namespace {

constexpr int kBlocks[] = {0x100, 0x160, 0x1C0, 0x220};
constexpr int kNewest = 59999;

sim::Fault on_block(sim::Fault::Kind kind, int start, int count, int delay_ms = 0) {
  sim::Fault f = fault(kind, 3, count, delay_ms);
  f.start = start;
  return f;
}

// The first register of the request in `tx_buf`: once sent, the one under way; at
// transaction_finished, the one that has just ended.
int tx_start() {
  const QByteArray& tx = MeterLink::instance().tx_buf();
  return tx.size() < 4 ? -1 : uint8_t(tx[2]) << 8 | uint8_t(tx[3]);
}

class TessraMain : public testsupport::MainWindowFixture {
 protected:
  sim::Options options() const override { return testsupport::sim_options(sim::Model::tessra); }
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    w_.reset();
    w_ = std::make_unique<frm_main_tessra>(kTessra);
    w_->Form_Load();
    w_->Check1->setChecked(false);
    set_values(0);
  }

  // Word k of block b is 10 b + k + 0.25 + shift, the voltage 220.5 + b + shift.
  void set_values(float shift) {
    for (int b = 0; b < 4; ++b) {
      for (int k = 0; k < 26; ++k) meter().set_float(kBlocks[b] + 2 * k, 10 * b + k + 0.25f + shift);
      meter().set_float(kBlocks[b], 220.5f + b + shift);
    }
  }

  void read_once() { w_->Command1_Click(0); }
  QString cell(int sheet, int row, int col) const { return w_->F1Book1[0]->SheetCellText(sheet, row, col); }
  QString log(int sheet, int32_t row, int col) const { return w_->F1Book1[1]->SheetCellText(sheet, row, col); }
  Pego& chart() const { return *w_->Pego1; }
  QString status() const { return frm_press::loaded() ? frm_press::loaded()->status() : QString(); }
  // `fn` once, from the wait for the reply to the block at `start`, however slowly the reading
  // got there.
  static std::unique_ptr<QTimer> in_wait_for(int start, std::function<void()> fn) {
    return testsupport::in_reply_wait(std::move(fn), [start] { return tx_start() == start; });
  }
  std::vector<sim::Request> reads() const {
    std::vector<sim::Request> out;
    for (const sim::Request& r : meter_->requests())
      if (r.function == 3 && r.start >= 0x100) out.push_back(r);
    return out;
  }
};

TEST_F(TessraMain, FourBlocksIntoFourSheetsOfBothGridsAndSixCurves) {
  meter().set_float(kBlocks[0] + 2, 1.23456f);  // current of phase A
  meter().set_float(kBlocks[0] + 10, 0.98765f);  // power factor
  meter().clear_requests();
  read_once();

  const std::vector<sim::Request> r = reads();
  ASSERT_EQ(r.size(), 4u);
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(r[b].start, kBlocks[b]);
    EXPECT_EQ(r[b].count, 52);
  }
  EXPECT_EQ(r[0].frame.toHex(), "01030100003445e1") << "the request frame on the wire";

  const QStringList names{"A相", "B相", "C相", "平均"};
  for (int sheet = 1; sheet <= 4; ++sheet) {
    SCOPED_TRACE(sheet);
    EXPECT_EQ(w_->F1Book1[0]->book().sheet(sheet).name, names[sheet - 1]);
    EXPECT_EQ(w_->F1Book1[1]->book().sheet(sheet).name, names[sheet - 1]);
    EXPECT_EQ(log(sheet, 1, 2), "电压(V)") << "the header stays";
    EXPECT_EQ(cell(sheet, 2, 3), QString::number(220.5 + sheet - 1, 'f', 2));
    EXPECT_EQ(log(sheet, 2, 2), cell(sheet, 2, 3));
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(log(sheet, 2, 1)).hasMatch());
    EXPECT_EQ(cell(sheet, 9, 7), QString("%1.25").arg(10 * (sheet - 1) + 25)) << "word 25";
    EXPECT_EQ(log(sheet, 2, 27), cell(sheet, 9, 7));
    EXPECT_EQ(log(sheet, 3, 2), "");
  }
  // Three decimals for current and power factor, kept by log columns 3 and 7; the frequency
  // and the rest are formatted anew with two.
  EXPECT_EQ(cell(1, 2, 5), "1.235");
  EXPECT_EQ(log(1, 2, 3), "1.235");
  EXPECT_EQ(cell(1, 3, 5), "0.988");
  EXPECT_EQ(log(1, 2, 7), "0.988");
  EXPECT_EQ(cell(2, 2, 5), "11.250");
  EXPECT_EQ(cell(1, 5, 3), "7.25");
  EXPECT_EQ(log(1, 2, 9), "7.25");
  EXPECT_EQ(cell(1, 15, 3), "") << "rows 15 to 19 are labels only";
  EXPECT_EQ(cell(4, 15, 2), "Eph-(当前)");
  EXPECT_EQ(cell(1, 15, 2), "");

  // The fourth block is logged, never plotted; the trend takes the displayed texts.
  ASSERT_EQ(chart().SeriesCount(), 6);
  const std::vector<float> want{220.5f, 1.235f, 221.5f, 11.25f, 222.5f, 21.25f};
  for (int s = 0; s < 6; ++s) EXPECT_FLOAT_EQ(chart().PointValue(s, kNewest), want[size_t(s)]) << s;
  // The label is the time of day after the last block, a second boundary at most after its row.
  const QTime label = QTime::fromString(chart().PointLabel(kNewest), QStringLiteral("HH:mm:ss"));
  const QTime last_row = QTime::fromString(log(4, 2, 1).mid(6), QStringLiteral("HH:mm:ss"));
  ASSERT_TRUE(label.isValid() && last_row.isValid());
  EXPECT_TRUE(label == last_row || label == last_row.addSecs(1)) << chart().PointLabel(kNewest).toStdString();
  EXPECT_EQ(status(), "召测静态参数:成功!");
  EXPECT_EQ(w_->log_row, 2);

  // A full log: every further reading overwrites row 65536 on every sheet.
  w_->log_row = 65536;
  set_values(1);
  read_once();
  EXPECT_EQ(w_->log_row, 65536);
  for (int sheet = 1; sheet <= 4; ++sheet) EXPECT_EQ(log(sheet, 65536, 2), cell(sheet, 2, 3)) << sheet;
}

// The grids and the chart take a reading in once, after it: nothing of them repaints from the
// first block's reply to the last one's, though the later blocks wait for theirs; then each
// repaints.
TEST_F(TessraMain, AReadingRepaintsTheGridsAndTheChartOnceAfterIt) {
  w_->show();
  read_once();
  struct PaintSpy : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      n += e->type() == QEvent::Paint;
      return false;
    }
  };
  const auto viewport = [](QWidget* w) -> QWidget* {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    return area ? area->viewport() : nullptr;
  };
  QWidget* views[] = {viewport(w_->F1Book1[0]->findChild<QStackedWidget*>()->currentWidget()),
                      viewport(w_->F1Book1[1]->findChild<QStackedWidget*>()->currentWidget()),
                      viewport(w_->Pego1->findChild<QGraphicsView*>())};
  PaintSpy spies[3];
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(views[k], nullptr) << k;
    views[k]->installEventFilter(&spies[k]);
  }
  // The first reading's repaint is over once the chart has painted it: the chart takes a reading
  // in from the event loop after it, once the grids' views have been told of theirs.
  ASSERT_TRUE(QTest::qWaitFor([&] { return spies[2].n > 0; }, 10000));
  set_values(1);
  for (int start : {0x160, 0x1C0, 0x220}) meter().push_fault(on_block(sim::Fault::delay, start, 1, 60));
  // Paints so far, at the first block's reply and at the last one's.
  int first_reply[3] = {-1, -1, -1}, last_reply[3] = {-1, -1, -1};
  const auto watch = QObject::connect(&MeterLink::instance(), &MeterLink::transaction_finished, w_.get(), [&] {
    int* at = tx_start() == kBlocks[0] ? first_reply : tx_start() == kBlocks[3] ? last_reply : nullptr;
    for (int k = 0; at && k < 3; ++k) at[k] = spies[k].n;
  });
  read_once();
  QObject::disconnect(watch);
  EXPECT_EQ(cell(1, 2, 3), "221.50") << "the texts change at once";
  ASSERT_NE(last_reply[0], -1) << "every block was read";
  for (int k = 0; k < 3; ++k) EXPECT_EQ(last_reply[k], first_reply[k]) << "view " << k << " while the blocks came";
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(QTest::qWaitFor([&] { return spies[k].n > last_reply[k]; }, 10000)) << "view " << k << " after it";
}

// The first failed block ends the reading: the sheets before it carry the new reading, it and
// the ones after keep the old values and an empty row at the advanced `log_row`; no trend point.
TEST_F(TessraMain, FailedBlockEndsTheReading) {
  for (int failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(failing);
    w_->Command1_Click(10);
    set_values(0);
    read_once();
    ASSERT_EQ(w_->log_row, 2);
    const QString label = chart().PointLabel(kNewest);
    const float old_i1 = chart().PointValue(1, kNewest);

    set_values(100);
    meter().clear_requests();
    meter().push_fault(on_block(sim::Fault::bad_crc, kBlocks[failing], 3));
    read_once();
    EXPECT_EQ(status(), "召测静态参数:失败!");
    EXPECT_EQ(w_->log_row, 3);
    EXPECT_EQ(int(reads().size()), failing + 3) << "blocks after the failed one are not read";
    for (int b = 0; b < 4; ++b) {
      const int sheet = b + 1;
      if (b < failing) {
        EXPECT_EQ(cell(sheet, 2, 3), QString::number(320.5 + b, 'f', 2)) << sheet;
        EXPECT_EQ(log(sheet, 3, 2), cell(sheet, 2, 3)) << sheet;
      } else {
        EXPECT_EQ(cell(sheet, 2, 3), QString::number(220.5 + b, 'f', 2)) << sheet;
        EXPECT_EQ(log(sheet, 3, 1), "") << sheet;
        EXPECT_EQ(log(sheet, 3, 2), "") << sheet;
      }
    }
    EXPECT_EQ(chart().PointLabel(kNewest), label) << "no trend point";
    EXPECT_EQ(chart().PointValue(1, kNewest), old_i1);

    read_once();
    EXPECT_EQ(w_->log_row, 4) << "the next reading writes the row after the empty one";
    for (int sheet = 1; sheet <= 4; ++sheet) EXPECT_EQ(log(sheet, 4, 2), cell(sheet, 2, 3)) << sheet;
  }
}

// Each block's log row carries the time it was written, the chart label the time after the
// last block: a row's stamp lies between its block's reply and the next request (the label's
// between block 4's row and the end of the reading), and with blocks 2 to 4 each answered
// 700 ms late, block 4's row is 2 seconds or more (stamps count whole seconds) after block 1's.
TEST_F(TessraMain, EachLogRowTakesTheTimeItIsWritten) {
  for (int b = 1; b < 4; ++b) meter().push_fault(on_block(sim::Fault::delay, kBlocks[b], 1, 700));
  // Seconds since midnight; a reading that ran over midnight comes out a day later.
  auto seconds = [](const QString& hh_mm_ss) {
    const QTime t = QTime::fromString(hh_mm_ss, QStringLiteral("HH:mm:ss"));
    EXPECT_TRUE(t.isValid()) << hh_mm_ss.toStdString();
    return t.msecsSinceStartOfDay() / 1000;
  };
  auto now = [] { return QTime::currentTime().msecsSinceStartOfDay() / 1000; };
  auto after = [](int from, int to) { return (to - from + 86400) % 86400; };
  // The second of each block's reply, and of whatever the link began next.
  int replied[4] = {-1, -1, -1, -1}, next[4] = {-1, -1, -1, -1};
  int last = -1;  // the block that replied last
  const auto finished = QObject::connect(&MeterLink::instance(), &MeterLink::transaction_finished, w_.get(), [&] {
    last = int(std::find(std::begin(kBlocks), std::end(kBlocks), tx_start()) - std::begin(kBlocks));
    if (last < 4) replied[last] = now();
  });
  const auto started = QObject::connect(&MeterLink::instance(), &MeterLink::transaction_started, w_.get(), [&] {
    if (last >= 0 && last < 4) next[last] = now();
  });
  read_once();
  const int ended = now();
  QObject::disconnect(finished);
  QObject::disconnect(started);
  ASSERT_EQ(status(), "召测静态参数:成功!");
  int stamp[4];
  for (int sheet = 1; sheet <= 4; ++sheet) stamp[sheet - 1] = seconds(log(sheet, 2, 1).mid(6));
  next[3] = ended;
  for (int b = 0; b < 4; ++b) {
    SCOPED_TRACE(b + 1);
    ASSERT_GE(replied[b], 0);
    ASSERT_GE(next[b], 0);
    EXPECT_LE(after(replied[b], stamp[b]), after(replied[b], next[b]))
        << "not before its reply, nor after the next request";
  }
  EXPECT_GE(after(stamp[0], stamp[3]), 2);
  const int label = seconds(chart().PointLabel(kNewest));
  EXPECT_LE(after(stamp[3], label), after(stamp[3], ended)) << "not before block 4's row, nor after the reading";
  EXPECT_GE(after(stamp[0], label), 2) << "not block 1's time";
}

// The busy dialog is up with its in-progress text before page 0 is locked; a failed lock or
// page read ends it as a failed reading does, a second later.
TEST_F(TessraMain, BusyDialogAroundThePageCheck) {
  QString during;
  // The reading's first transaction is the lock.
  const auto watch = QObject::connect(&MeterLink::instance(), &MeterLink::transaction_started, w_.get(), [&] {
    if (during.isEmpty()) during = status();
  });
  read_once();
  QObject::disconnect(watch);
  EXPECT_EQ(during, "召测静态参数:进行中，请等待!");
  EXPECT_EQ(status(), "召测静态参数:成功!");

  struct Case {
    const char* name;
    int function;
    const char* message;
  };
  for (const Case& c : {Case{"lock", 16, "锁定0页数据失败！"}, Case{"page read", 3, "召测页面信息失败！\n\r"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QTest::qWaitFor([] { return !frm_press::loaded(); }, 5000));
    seam_->clear();
    meter().clear_requests();
    meter().push_fault(fault(sim::Fault::silence, c.function, 3));
    read_once();
    meter().clear_faults();
    ASSERT_NE(seam_->last(), nullptr);
    EXPECT_EQ(seam_->last()->text, QString::fromUtf8(c.message));
    EXPECT_EQ(status(), "召测静态参数:失败!");
    EXPECT_TRUE(reads().empty());
    EXPECT_TRUE(QTest::qWaitFor([] { return !frm_press::loaded(); }, 5000)) << "closed a second later";
  }

  // Patrol ticks show only the results.
  w_->Timer2_Timer();
  EXPECT_EQ(status(), "召测静态参数:成功!");
}

// "清除" during a reading waits for it: the log_row advanced before the blocks would otherwise
// be 1, and the blocks would write over the header. Outside a reading it empties all sheets.
TEST_F(TessraMain, ClearWaitsForTheReadingAndEmptiesEverySheet) {
  read_once();
  meter().push_fault(on_block(sim::Fault::delay, kBlocks[1], 1, 400));
  bool clicked = false;
  const auto watch = in_wait_for(kBlocks[1], [&] {
    clicked = true;
    w_->Command1_Click(10);
    EXPECT_EQ(log(1, 3, 2), "220.50") << "not cleared yet";
  });
  read_once();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(w_->log_row, 1);
  for (int sheet = 1; sheet <= 4; ++sheet) {
    EXPECT_EQ(log(sheet, 1, 1), "时间") << sheet;
    EXPECT_EQ(log(sheet, 2, 2), "") << sheet;
    EXPECT_EQ(log(sheet, 3, 2), "") << sheet;
  }
  read_once();
  for (int sheet = 1; sheet <= 4; ++sheet) EXPECT_EQ(log(sheet, 2, 2), cell(sheet, 2, 3)) << sheet;

  w_->Command1_Click(10);
  EXPECT_EQ(w_->log_row, 1);
  for (int sheet = 1; sheet <= 4; ++sheet) {
    EXPECT_EQ(log(sheet, 2, 2), "") << sheet;
    EXPECT_EQ(log(sheet, 1, 2), "电压(V)") << sheet;
  }
}

// The modal record and harmonics windows are not opened on top of a waiting reading: both presses
// are kept, their buttons off, and carried out after the reading in the order made, the harmonics
// window once the record window has closed.
TEST_F(TessraMain, ModalWindowsWaitForTheReading) {
  meter().push_fault(on_block(sim::Fault::delay, kBlocks[0], 1, 400));
  bool record_taken = false, xb_taken = false;
  const auto watch = in_wait_for(kBlocks[0], [&] {
    w_->Command1_Click(3);
    w_->Command1_Click(5);
    record_taken = !w_->Command1[3]->isEnabled();
    xb_taken = !w_->Command1[5]->isEnabled();
  });
  // Each window as it shows: modal, and whether the other one is loaded then.
  std::vector<std::string> shown;
  bool link_free = true;
  auto seen = [&](MeterWindow& w, const char* name, bool other_loaded) {
    shown.push_back(std::string(name) + (w.isModal() ? "" : " modeless") + (other_loaded ? " over the other" : ""));
    link_free = link_free && !MeterWindow::link_busy();
  };
  const auto data_closer = testsupport::close_modal_when_shown<frm_data>(
      [&](frm_data& d) { seen(d, "records", frm_xb::loaded() != nullptr); });
  const auto xb_closer = testsupport::close_modal_when_shown<frm_xb>(
      [&](frm_xb& xb) { seen(xb, "harmonics", frm_data::loaded() != nullptr); });
  read_once();
  EXPECT_TRUE(record_taken);
  EXPECT_TRUE(xb_taken);
  EXPECT_EQ(frm_data::loaded(), nullptr) << "not on top of the reading";
  EXPECT_EQ(frm_xb::loaded(), nullptr) << "not on top of the reading";
  EXPECT_EQ(status(), "召测静态参数:成功!") << "the reading went on";
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 2 && !frm_data::loaded() && !frm_xb::loaded(); }, 10000));
  data_closer->stop();
  xb_closer->stop();
  EXPECT_EQ(shown, (std::vector<std::string>{"records", "harmonics"}));
  EXPECT_TRUE(link_free);
  EXPECT_TRUE(w_->Command1[3]->isEnabled());
  EXPECT_TRUE(w_->Command1[5]->isEnabled());
  EXPECT_FALSE(MeterLink::instance().port_open()) << "closed after each transaction";

  // Patrol and "停止": the port is not left open.
  w_->Check1->setChecked(true);
  w_->Command1_Click(0);
  ASSERT_TRUE(w_->patrol_on());
  ASSERT_TRUE(QTest::qWaitFor([&] { return reads().size() >= 8; }, 5000));
  w_->Command1_Click(0);
  EXPECT_FALSE(w_->patrol_on());
  ASSERT_TRUE(QTest::qWaitFor([] { return !MeterWindow::link_busy(); }, 5000));
  EXPECT_FALSE(MeterLink::instance().port_open());
}

TEST_F(TessraMain, SixCurveChartAndItsBoxes) {
  EXPECT_EQ(chart().PointCount(), 60000);
  EXPECT_EQ(chart().VisiblePoints(), 200);
  EXPECT_EQ(w_->Text1, nullptr);
  EXPECT_EQ(w_->Timer3, nullptr) << "no keep-alive";
  EXPECT_EQ(w_->Command4->text(), "100%");
  read_once();
  chart().RedrawChart();

  struct Curve {
    const char* label;
    QColor color;
    Qt::PenStyle style;
  };
  const Curve curves[] = {{"U1", QColor(255, 0, 0), Qt::SolidLine},  {"I1", QColor(255, 0, 0), Qt::SolidLine},
                          {"U2", QColor(0, 255, 0), Qt::SolidLine},  {"I2", QColor(0, 255, 0), Qt::DashLine},
                          {"U3", QColor(250, 200, 0), Qt::DashLine}, {"I3", QColor(250, 200, 0), Qt::DashLine}};
  ASSERT_EQ(w_->Check2.size(), 6u);
  for (int s = 0; s < 6; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(w_->Check2[s]->text(), curves[s].label);
    EXPECT_TRUE(w_->Check2[s]->isChecked());
    EXPECT_EQ(w_->Check2[s]->parentWidget(), w_->Frame2);
    auto* line = qobject_cast<QLineSeries*>(chart().drawnSeries(s));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->name(), curves[s].label);
    EXPECT_EQ(line->pen().color(), curves[s].color);
    EXPECT_EQ(line->pen().style(), curves[s].style);
  }
  EXPECT_EQ(w_->Check2[1]->palette().color(QPalette::WindowText), QColor(0, 0, 64));

  for (int s = 0; s < 5; ++s) w_->Check2[s]->click();
  EXPECT_EQ(chart().drawnSeries(0), nullptr);
  seam_->clear();
  w_->Check2[5]->click();
  EXPECT_TRUE(w_->Check2[5]->isChecked());
  ASSERT_NE(seam_->last(), nullptr);
  EXPECT_EQ(seam_->last()->text, "至少应选择一条曲线！");
  EXPECT_NE(chart().drawnSeries(5), nullptr);

  w_->Command4_Click();
  EXPECT_EQ(chart().VisiblePoints(), 200);
}

// The curve boxes stand apart inside their frame right of the chart, within the window;
// METER_SHOT_DIR keeps the picture of the window after a few readings.
TEST_F(TessraMain, PictureAfterReadings) {
  w_->show();
  for (int i = 0; i < 40; ++i) {
    set_values(float(3 * std::sin(i / 6.0)));
    w_->Timer2_Timer();
  }
  const QRect frame = w_->Frame2->geometry();
  for (size_t a = 0; a < w_->Check2.size(); ++a) {
    EXPECT_TRUE(w_->Frame2->rect().contains(w_->Check2[a]->geometry())) << a;
    EXPECT_TRUE(w_->rect().contains(w_->Check2[a]->geometry().translated(frame.topLeft()))) << a;
    for (size_t b = a + 1; b < w_->Check2.size(); ++b)
      EXPECT_FALSE(w_->Check2[a]->geometry().intersects(w_->Check2[b]->geometry())) << a << " " << b;
  }
  EXPECT_EQ(w_->Command4->geometry().topLeft(), w_->Pego1->geometry().topLeft());
  const QString dir = qEnvironmentVariable("METER_SHOT_DIR");
  if (!dir.isEmpty()) w_->grab().save(QDir(dir).filePath("tessra-main-window.png"));
}

}  // namespace
