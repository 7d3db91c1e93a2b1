// Live readings of the main window against the simulated meter over its pty: the readings
// grid, the reading log, the trend chart and the busy dialog; the chart's own controls.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QChart>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "main/frm_main.h"
#include "main/frm_press.h"
#include "main/pt_block.h"
#include "tests/support/link_watch.h"
#include "tests/support/main_window_fixture.h"
#include "widgets/chart/pego.h"
#include "widgets/dialogs/script_seam.h"
#include "widgets/grid/f1book.h"

using namespace meter;
using testsupport::fault;

namespace {

// First register of the live block. Each value is a float over two registers, so value k starts at
// kLive + 2k.
constexpr int kLive = 0x100;

// Readings cell of value k, as the window design places them.
const std::vector<std::pair<int, int>> kCells{
    {2, 3}, {2, 5}, {2, 7}, {2, 9}, {3, 3}, {3, 5}, {3, 7}, {5, 3}, {6, 3}, {5, 5}, {6, 5}, {5, 7}, {6, 7},
    {5, 9}, {6, 9}, {11, 3}, {12, 3}, {11, 5}, {12, 5}, {8, 9}, {8, 3}, {8, 5}, {8, 7}, {9, 3}, {9, 5}, {9, 7}};

// Builds on the main window fixture, which supplies w_, meter() and seam_. It stops at once if the
// base SetUp failed, and otherwise requires that port 1 is stored.
class Reading : public testsupport::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(MeterLink::instance().com_set[1], 1);
  }

  // Value k of the live block is k + 0.25, apart from the voltage and the current.
  void set_live(float u, float i) {
    // Writes 27 floats, which is 54 registers from kLive; this matches the request count checked
    // below. Values 0 and 1 are then overwritten with the given voltage and current.
    for (int k = 0; k < 27; ++k) meter().set_float(kLive + 2 * k, k + 0.25f);
    meter().set_float(kLive, u);
    meter().set_float(kLive + 2, i);
  }

  // Looks up value k's cell on the readings grid through kCells. log() reads the reading-log book
  // instead.
  QString cell(int k) const { return w_->F1Book1[0]->CellText(kCells[k].first, kCells[k].second); }
  QString log(int32_t row, int col) const { return w_->F1Book1[1]->CellText(row, col); }
  Pego& chart() const { return *w_->Pego1; }
  // The newest point is the chart's last one, at index PointCount() - 1.
  float newest(int series) const { return chart().PointValue(series, chart().PointCount() - 1); }
  // Status text of the busy dialog, or empty when none is loaded.
  QString status() const { return frm_press::loaded() ? frm_press::loaded()->status() : QString(); }

};

TEST_F(Reading, FillsTheGridOneLogRowAndOneChartPoint) {
  set_live(229.996f, 0.123456f);
  w_->Check1->setChecked(false);
  // One second earlier, because the log stamp holds only whole seconds. The check below also drops
  // the milliseconds of before.
  const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
  w_->Command1_Click(0);
  const QDateTime after = QDateTime::currentDateTime();

  std::vector<QString> want(26);
  // Most values show two decimals, so k + 0.25 becomes "k.25". Values 0, 1 and 5 differ: 229.996
  // rounds to "230.00", while 0.123456 shows five decimals as "0.12346", and so does 5.25 as
  // "5.25000".
  for (int k = 0; k < 26; ++k) want[k] = QString("%1.25").arg(k);
  want[0] = "230.00";
  want[1] = "0.12346";
  want[5] = "5.25000";
  for (int k = 0; k < 26; ++k) {
    EXPECT_EQ(cell(k), want[k]) << "value " << k;
    EXPECT_EQ(log(2, k + 2), want[k]) << "log column " << k + 2;
  }
  // Value 26 is read, since 27 floats are written, but no cell of the design area shows it.
  for (int r = 1; r <= 20; ++r)
    for (int c = 1; c <= 10; ++c) EXPECT_NE(w_->F1Book1[0]->CellText(r, c), "26.25") << "value 26 is not shown";

  // The first reading lands on log row 2, and the log then has two rows.
  EXPECT_EQ(w_->log_row, 2);
  EXPECT_EQ(w_->F1Book1[1]->RowCount(), 2);
  const QString stamp = log(2, 1);
  // The stamp is MM-dd HH:mm:ss without a year. The current year is prefixed so it can be compared
  // with the clock readings around the call.
  ASSERT_TRUE(QRegularExpression("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(stamp).hasMatch()) << stamp.toStdString();
  const QString year = QString::number(after.date().year());
  const QDateTime logged = QDateTime::fromString(year + "-" + stamp, "yyyy-MM-dd HH:mm:ss");
  EXPECT_GE(logged, before.addMSecs(-before.time().msec()));
  EXPECT_LE(logged, after);

  EXPECT_FLOAT_EQ(newest(0), 230.0f);
  EXPECT_FLOAT_EQ(newest(1), 0.12346f);
  // The chart label is the time part of the log stamp, the last 8 characters, so both come from
  // one clock reading.
  EXPECT_EQ(chart().PointLabel(chart().PointCount() - 1), stamp.right(8)) << "one clock reading for both";
  EXPECT_FLOAT_EQ(chart().PointValue(0, chart().PointCount() - 2), 0.0f) << "one point only";

  EXPECT_EQ(status(), "召测静态参数:成功!");
  EXPECT_TRUE(frm_press::loaded()->Timer1->isActive());
  const auto reqs = meter().requests();
  ASSERT_FALSE(reqs.empty());
  // One function-3 read from kLive for 54 registers covers all 27 floats.
  EXPECT_EQ(reqs.back().function, 3);
  EXPECT_EQ(reqs.back().start, kLive);
  EXPECT_EQ(reqs.back().count, 54);
  EXPECT_TRUE(seam_->asked().empty());
}

TEST_F(Reading, FailedReadingChangesNothing) {
  set_live(229.996f, 0.123456f);
  w_->Timer2_Timer();
  ASSERT_EQ(w_->log_row, 2);
  const QString label = chart().PointLabel(chart().PointCount() - 1);

  set_live(100.0f, 1.0f);
  // The meter stays silent to function-3 reads, so this reading fails after the first one
  // succeeded.
  meter().push_fault(fault(sim::Fault::silence, 3, 3));
  w_->Timer2_Timer();
  EXPECT_EQ(status(), "召测静态参数:失败!");
  EXPECT_TRUE(frm_press::loaded()->Timer1->isActive()) << "closes a second later";
  EXPECT_EQ(w_->log_row, 2);
  EXPECT_EQ(log(3, 1), "");
  EXPECT_EQ(cell(0), "230.00");
  EXPECT_FLOAT_EQ(newest(0), 230.0f);
  EXPECT_EQ(chart().PointLabel(chart().PointCount() - 1), label);
  EXPECT_TRUE(seam_->asked().empty()) << "a failed reading shows no box";
}

// The log row is capped at 65536. From 65535 a reading moves to 65536, and later readings
// overwrite that row. Row 65535 stays empty because only the counter was set.
TEST_F(Reading, FullLogKeepsOverwritingItsLastRow) {
  w_->log_row = 65535;
  set_live(1.0f, 0.5f);
  w_->Timer2_Timer();
  EXPECT_EQ(w_->log_row, 65536);
  EXPECT_EQ(log(65536, 2), "1.00");
  set_live(2.0f, 0.5f);
  w_->Timer2_Timer();
  EXPECT_EQ(w_->log_row, 65536);
  EXPECT_EQ(log(65536, 2), "2.00");
  EXPECT_EQ(log(65535, 2), "");
}

// NaN and ±infinity appear in the grid and log as words. The chart plots them as zero.
TEST_F(Reading, NonFiniteValuesShowAsWordsAndPlotAsZero) {
  set_live(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
  meter().set_float(kLive + 4, -std::numeric_limits<float>::infinity());
  w_->Timer2_Timer();
  EXPECT_EQ(cell(0), "NaN");
  EXPECT_EQ(cell(1), "Inf");
  EXPECT_EQ(cell(2), "-Inf");
  EXPECT_EQ(log(2, 2), "NaN");
  EXPECT_EQ(log(2, 4), "-Inf");
  EXPECT_EQ(newest(0), 0.0f);
  EXPECT_EQ(newest(1), 0.0f);
}

// Hiding curve 0 works. Unchecking curve 1 as well is refused: that box is checked again, one
// warning is shown, and curve 0 stays hidden.
TEST_F(Reading, UncheckingBothCurvesKeepsTheLastOne) {
  w_->Check2[0]->click();
  EXPECT_EQ(chart().drawnSeries(0), nullptr);
  EXPECT_NE(chart().drawnSeries(1), nullptr);
  EXPECT_TRUE(seam_->asked().empty());

  w_->Check2[1]->click();
  EXPECT_TRUE(w_->Check2[1]->isChecked());
  EXPECT_FALSE(w_->Check2[0]->isChecked());
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(seam_->asked()[0].text, "至少应选择一条曲线！");
  EXPECT_EQ(chart().drawnSeries(0), nullptr);
  EXPECT_NE(chart().drawnSeries(1), nullptr);

  w_->Check2[0]->click();
  EXPECT_NE(chart().drawnSeries(0), nullptr);
  EXPECT_NE(chart().drawnSeries(1), nullptr);
}

// Visible points are the entered count plus one. Above 6000, the count is clamped to 6000 with a
// warning, and the box is rewritten to "6000". Empty, negative or non-numeric text gives 1 point,
// with no warning and the text kept. Exactly 6000 gives no warning.
TEST_F(Reading, PointCountBox) {
  struct Case {
    const char* text;
    int visible;
    const char* shown;  // text of the box afterwards
    bool warned;
  };
  for (const Case& c : std::vector<Case>{{"99", 100, "99", false},
                                         {"7000", 6001, "6000", true},
                                         {"", 1, "", false},
                                         {"-5", 1, "-5", false},
                                         {"abc", 1, "abc", false},
                                         {"6000", 6001, "6000", false}}) {
    seam_->clear();
    // Setting "123" first makes each case's text a change of the box, so its handler runs even
    // when two cases in a row share a text.
    w_->Text1->setText("123");
    w_->Text1->setText(c.text);
    EXPECT_EQ(chart().VisiblePoints(), c.visible) << c.text;
    EXPECT_EQ(w_->Text1->text(), c.shown) << c.text;
    EXPECT_EQ(seam_->count(ScriptSeam::Kind::ok), c.warned ? 1 : 0) << c.text;
    if (c.warned) EXPECT_EQ(seam_->last()->text, "注意：最多6000点");
  }
}

TEST_F(Reading, PointerPicksThePointAndRefreshRestoresTheView) {
  w_->resize(1200, 800);
  w_->show();
  w_->Text1->setText("20");  // the newest 21 points, wide enough to aim at one
  QApplication::processEvents();
  auto* view = chart().findChild<QGraphicsView*>();
  ASSERT_NE(view, nullptr);
  auto move_to_point = [&](int point) {
    // Maps a chart x value through the chart, the scene and the view to viewport coordinates. A
    // button-less move there is what selects the point.
    const QPointF pos = chart().chart()->mapToPosition(QPointF(point + 1.5, 0), chart().drawnSeries(0));
    const QPoint local = view->mapFromScene(chart().chart()->mapToScene(pos));
    QMouseEvent ev(QEvent::MouseMove, local, view->viewport()->mapToGlobal(local), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &ev);
  };
  move_to_point(1990);
  EXPECT_EQ(w_->sel_point, 1990);
  move_to_point(1985);
  EXPECT_EQ(w_->sel_point, 1985);

  // The refresh puts the chart's pointer on the last selected point, 1985, and keeps the 21-point
  // view.
  w_->Command4_Click();
  EXPECT_EQ(chart().PointerPoint(), 1985);
  EXPECT_EQ(chart().VisiblePoints(), 21);

  // korvin's window has no pointer handler.
  auto korvin = start(kKorvin);
  korvin->show();
  korvin->Text1->setText("6000");
  QApplication::processEvents();
  auto* kview = korvin->Pego1->findChild<QGraphicsView*>();
  const QPoint mid = kview->viewport()->rect().center();
  QMouseEvent ev(QEvent::MouseMove, mid, kview->viewport()->mapToGlobal(mid), Qt::NoButton, Qt::NoButton,
                 Qt::NoModifier);
  QApplication::sendEvent(kview->viewport(), &ev);
  // With no handler, the move leaves sel_point at 0.
  EXPECT_EQ(korvin->sel_point, 0);
}

// The three-phase form of the tables: four blocks of 52 registers on four sheets, six curves.
const LiveBlock kPhaseBlocks[] = {
    {.first_register = 0x100, .registers = 52, .layout = kPtBlocks[0].layout, .sheet = 1},
    {.first_register = 0x160, .registers = 52, .layout = kPtBlocks[0].layout, .sheet = 2},
    {.first_register = 0x1C0, .registers = 52, .layout = kPtBlocks[0].layout, .sheet = 3},
    {.first_register = 0x220, .registers = 52, .layout = kPtBlocks[0].layout, .sheet = 4},
};
// Each curve takes value 0 (voltage) or value 1 (current) of one of the first three blocks. The
// fourth block is read and logged but not plotted.
const TrendSeries kPhaseSeries[] = {
    {0, 0, "U1", 0x0000FF, 9}, {0, 1, "I1", 0x0000FF, 9}, {1, 0, "U2", 0x00FF00, 9},
    {1, 1, "I2", 0x00FF00, 5}, {2, 0, "U3", 0x00C8FA, 5}, {2, 1, "I3", 0x00C8FA, 5},
};
const CurveBox kPhaseBoxes[] = {
    {"U1", {12480, 8220, 555, 210}, std::nullopt}, {"I1", {12480, 8460, 555, 210}, 0x400000},
    {"U2", {12480, 8820, 555, 210}, std::nullopt}, {"I2", {12480, 9060, 555, 210}, 0x400000},
    {"U3", {12480, 9420, 555, 210}, std::nullopt}, {"I3", {12480, 9660, 555, 210}, 0x400000},
};

// Runs the tessra simulator with a window rebuilt from a copy of kTessra that holds the phase
// tables. Each block b holds voltage 220.5 + b and current 1.5 + b.
class PhaseReading : public testsupport::MainWindowFixture {
 protected:
  sim::Options options() const override { return testsupport::sim_options(sim::Model::tessra); }
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    model_ = kTessra;
    model_.main.live = kPhaseBlocks;
    model_.main.trend.series = kPhaseSeries;
    model_.main.trend.points = 60000;
    model_.main.trend.boxes = kPhaseBoxes;
    // Started only after the model copy is edited, since the window is built from the model it is
    // given.
    w_ = start(model_);
    // Both the grid and the log need a sheet for each block's sheet index, 1 to 4.
    Workbook book;
    for (const char* name : {"B相", "C相", "平均"}) book.add_sheet(QString::fromUtf8(name));
    w_->F1Book1[0]->setBook(book);
    w_->F1Book1[1]->setBook(book);
    for (int b = 0; b < 4; ++b) {
      meter().set_float(kPhaseBlocks[b].first_register, 220.5f + b);
      meter().set_float(kPhaseBlocks[b].first_register + 2, 1.5f + b);
    }
  }
  QString voltage(int sheet) const { return w_->F1Book1[0]->SheetCellText(sheet, 2, 3); }
  QString logged(int sheet, int32_t row) const { return w_->F1Book1[1]->SheetCellText(sheet, row, 2); }
  // Counts function-3 requests starting at a given register, which are the reads of one block.
  int reads_of(int start) const {
    int n = 0;
    for (const sim::Request& r : meter_->requests()) n += r.function == 3 && r.start == start;
    return n;
  }

  Model model_{};
};

TEST_F(PhaseReading, BlocksInOrderUpToTheFirstFailure) {
  EXPECT_EQ(w_->Pego1->SeriesCount(), 6);
  EXPECT_EQ(w_->Pego1->PointCount(), 60000);
  ASSERT_EQ(w_->Check2.size(), 6u);
  EXPECT_EQ(w_->Check2[3]->text(), "I2");

  // Queued in order: the first faults leave the first two blocks' reads intact, and block 2 then
  // gets a bad CRC. The run stops there, so block 3 is never requested.
  meter().push_fault(fault(sim::Fault::none, 3, 2));
  meter().push_fault(fault(sim::Fault::bad_crc, 3, 3));
  w_->Timer2_Timer();
  EXPECT_EQ(frm_press::loaded()->status(), "召测静态参数:失败!");
  EXPECT_EQ(voltage(1), "220.50");
  EXPECT_EQ(voltage(2), "221.50");
  EXPECT_EQ(voltage(3), "") << "the failed block's sheet keeps its values";
  EXPECT_EQ(voltage(4), "") << "the blocks after it are not read";
  EXPECT_EQ(reads_of(0x220), 0);
  EXPECT_EQ(logged(2, 2), "221.50");
  EXPECT_EQ(logged(3, 2), "");
  // A failed run adds no trend point, so the last label stays empty.
  EXPECT_EQ(w_->Pego1->PointLabel(59999), "") << "no trend point";

  meter().clear_requests();
  w_->Timer2_Timer();
  EXPECT_EQ(frm_press::loaded()->status(), "召测静态参数:成功!");
  // The successful run writes log row 3 on every sheet, with the same text as each grid sheet.
  for (int sheet = 1; sheet <= 4; ++sheet) EXPECT_EQ(logged(sheet, 3), voltage(sheet)) << sheet;
  EXPECT_EQ(voltage(4), "223.50");
  // Exactly one read per block.
  EXPECT_EQ(reads_of(0x100) + reads_of(0x160) + reads_of(0x1C0) + reads_of(0x220), 4);
  const std::vector<float> want{220.5f, 1.5f, 221.5f, 2.5f, 222.5f, 3.5f};
  for (int s = 0; s < 6; ++s) EXPECT_FLOAT_EQ(w_->Pego1->PointValue(s, 59999), want[size_t(s)]) << s;
  EXPECT_NE(w_->Pego1->PointLabel(59999), "");
}

// "退出" from the run's first wait, on a silent meter: the wait ends at once, the unload
// runs once, no window is destroyed under the reading and the reading touches nothing afterwards.
TEST_F(Reading, ExitDuringTheWaitEndsTheRun) {
  struct Case {
    const char* name;
    int silent_function;
    bool single;  // a click on "召测数据" (page check first), else a patrol tick
  };
  for (const Case& c : {Case{"tick", 3, false}, Case{"single reading", 16, true}}) {
    SCOPED_TRACE(c.name);
    // A fresh window for each case, since the exit unloads the previous one.
    w_ = start(kVelmar);
    w_->Check1->setChecked(false);
    seam_->clear();
    // Removing para.vts means its presence afterwards shows that the unload step wrote it.
    QFile::remove(QDir(dir_.path()).filePath("para.vts"));
    meter().push_fault(fault(sim::Fault::silence, c.silent_function, 3));
    QSignalSpy ended(w_.get(), &frm_main::run_ended);
    bool clicked = false;
    // While the run waits for a reply, this clicks Command1_Click(4), the exit button.
    const auto watch = testsupport::in_reply_wait([&] {
      clicked = true;
      w_->Command1_Click(4);
    });
    testsupport::WaitingAt time_out(1000);  // the window's; the attempt's falls due after it
    if (c.single)
      w_->Command1_Click(0);
    else
      w_->Timer2_Timer();
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(time_out.waiting()) << "the wait was abandoned";
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(w_->unloading());
    EXPECT_TRUE(QFile::exists(QDir(dir_.path()).filePath("para.vts"))) << "the unload step ran";
    // Still 1: no log row was written.
    EXPECT_EQ(w_->log_row, 1);
    EXPECT_TRUE(seam_->asked().empty()) << "no failure box after the exit";
    EXPECT_FALSE(MeterLink::instance().operation_running());
    if (frm_press* p = frm_press::loaded()) EXPECT_FALSE(p->isVisible());
    // A later end_program does not emit run_ended a second time.
    w_->end_program();
    EXPECT_EQ(ended.count(), 1) << "the unload runs once";
    // Clears the queued faults and unloads the busy dialog, so the next case starts clean.
    meter().clear_faults();
    frm_press::unload();
  }
}

}  // namespace
