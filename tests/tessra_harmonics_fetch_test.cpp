// tessra's harmonics fetch against the simulated three-phase meter: phases A, B and C each into
// its own sheet, a failed phase ending the fetch without a message, the progress per phase.
#include <QAreaSeries>
#include <QLabel>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QXYSeries>
#include <gtest/gtest.h>

#include "core/format.h"
#include "harmonics/xb_format.h"
#include "link/frames.h"
#include "models/tessra/frm_main_tessra.h"
#include "models/tessra/frm_xb_tessra.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qstring_print.h"
#include "widgets/chart/pego.h"
#include "widgets/grid/f1book.h"

using namespace meter;
using testsupport::fault;

namespace {

struct Frame {
  int function, start, count;
  bool operator==(const Frame& o) const { return function == o.function && start == o.start && count == o.count; }
};
void PrintTo(const Frame& f, std::ostream* os) { *os << "f" << f.function << " " << f.start << " x" << f.count; }

constexpr int kXbBase[] = {768, 1024, 1280};
constexpr int kWaveBase[] = {1536, 3584, 5632};

// The reads of one phase in fetch order.
std::vector<Frame> phase_reads(int p) {
  const int x = kXbBase[p], w = kWaveBase[p];
  std::vector<Frame> f{{3, x, 2}, {3, x + 2, 16}, {3, x + 18, 100}, {3, x + 118, 100}, {3, w, 4}, {3, w + 4, 2}};
  for (int r = w + 6; r < w + 6 + 2000; r += 100) f.push_back({3, r, 100});
  return f;
}

std::vector<Frame> whole_fetch() {
  std::vector<Frame> f{{16, 0, 2}, {3, 0, 2}};
  for (int p = 0; p < 3; ++p) {
    const std::vector<Frame> r = phase_reads(p);
    f.insert(f.end(), r.begin(), r.end());
  }
  f.push_back({16, 0, 2});
  return f;
}

sim::Fault at(sim::Fault::Kind kind, int start, int count = 3) {
  sim::Fault f = fault(kind, 3, count);
  f.start = start;
  return f;
}

class TessraXbFetchBase : public testsupport::MainWindowFixture {
 protected:
  sim::Options options() const override { return testsupport::sim_options(sim::Model::tessra); }
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    frm_xb::book_last = 0;
  }
  void TearDown() override {
    if (frm_xb* w = frm_xb::loaded()) w->close();
    MainWindowFixture::TearDown();
  }
  void open() {
    xb_ = dynamic_cast<frm_xb_tessra*>(&frm_xb::load(kTessra));
    ASSERT_NE(xb_, nullptr) << "tessra's own window";
    xb_->show();
    QObject::connect(xb_->PBar1, &QProgressBar::valueChanged, xb_, [this](int v) { bar_.push_back(v); });
    meter().clear_requests();
    seam_->clear();
  }
  void fetch() { xb_->Command1_Click(); }

  std::vector<Frame> wire() const {
    std::vector<Frame> out;
    for (const sim::Request& r : meter_->requests()) out.push_back({r.function, r.start, r.count});
    return out;
  }
  std::vector<QString> boxes() const {
    std::vector<QString> out;
    for (const ScriptSeam::Asked& a : seam_->asked()) out.push_back(a.text);
    return out;
  }
  QString cell(int sheet, int row, int col) const { return xb_->F1Book1->SheetCellText(sheet, row, col); }
  sim::Harmonics phase(int p) const {
    sim::Harmonics h;
    EXPECT_TRUE(meter_->harmonics(p, &h));
    return h;
  }
  void expect_ended() const {
    EXPECT_FALSE(xb_->PBar1->isVisible());
    EXPECT_TRUE(xb_->Command2->isEnabled());
    int last_words = 0;
    const QByteArray after = *wr_frame(1, 0, 0, put_long(0x40000000));
    for (const sim::Request& r : meter_->requests()) last_words += r.frame == after;
    EXPECT_EQ(last_words, 1);
    ASSERT_FALSE(meter_->requests().empty());
    EXPECT_EQ(meter_->requests().back().frame, after);
  }
  // The cells of phase p's sheet hold what the meter holds for that phase.
  void expect_sheet(int p) const {
    SCOPED_TRACE(p);
    const sim::Harmonics h = phase(p);
    const int s = p + 1;
    const QString f2 = "######0.00", f3 = "######0.000", fs = "####0.00";
    EXPECT_EQ(cell(s, 1, 7), h.standard == 0 ? "IEC" : "CSA");
    EXPECT_EQ(cell(s, 2, 3), fmt(h.values[0], f2) + "%");
    EXPECT_EQ(cell(s, 12, 7), fmt(h.values[6], f3));
    EXPECT_EQ(cell(s, 3, 2), "01:" + fmt(h.volts[0], f2));
    EXPECT_EQ(cell(s, 21, 3), "50:" + fmt(h.amps[49], f2));
    auto sample = [&](int c, int n) {
      return fmt(h.coefficient[size_t(c)] * float(h.samples[size_t(c)][size_t(n - 1)] - h.zero[size_t(c)]), fs);
    };
    EXPECT_EQ(cell(s, 23, 5), "001:" + sample(1, 1));
    EXPECT_EQ(cell(s, 356, 2), "1000:" + sample(0, 1000));
    EXPECT_EQ(cell(s, 356, 5), "1000:" + sample(1, 1000));
  }

  frm_xb_tessra* xb_ = nullptr;
  std::vector<int> bar_;
};

// The main window's "召测谐波、波形" opens tessra's own window, modally.
TEST_F(TessraXbFetchBase, MainWindowOpensItsOwnWindow) {
  w_.reset();
  w_ = std::make_unique<frm_main_tessra>(kTessra);
  w_->Form_Load();
  bool modal = false;
  QTimer::singleShot(0, w_.get(), [&] {
    frm_xb* xb = frm_xb::loaded();
    modal = dynamic_cast<frm_xb_tessra*>(xb) && xb->isModal();
    if (xb) xb->close();
  });
  w_->Command1_Click(5);
  QCoreApplication::processEvents();
  EXPECT_TRUE(modal);
  EXPECT_EQ(frm_xb::loaded(), nullptr);
}

class TessraXbFetch : public TessraXbFetchBase, public ::testing::WithParamInterface<LinkMode> {
 protected:
  void SetUp() override {
    TessraXbFetchBase::SetUp();
    if (HasFatalFailure()) return;
    if (GetParam() == LinkMode::network) ASSERT_TRUE(connect_network());
    open();
  }
};

TEST_P(TessraXbFetch, ThreePhasesIntoTheirSheets) {
  EXPECT_TRUE(xb_->PBar1->isVisible()) << "shown until the end of the first fetch";
  fetch();
  EXPECT_EQ(wire(), whole_fetch());
  EXPECT_EQ(meter().requests().front().frame, *wr_frame(1, 0, 0, put_long(INT32_MIN)));
  expect_ended();
  EXPECT_EQ(boxes(), std::vector<QString>{"召测波形曲线:成功!"});
  for (int p = 0; p < 3; ++p) expect_sheet(p);

  // 32 a phase: 5, 3 and 4 for the harmonic reads, 1 before each of the 20 sample blocks.
  std::vector<int> steps{0};
  for (int p = 0; p < 3; ++p) {
    int v = 32 * p;
    for (int by : {5, 3, 4}) steps.push_back(v += by);
    for (int b = 0; b < 20; ++b) steps.push_back(++v);
  }
  steps.push_back(100);
  EXPECT_EQ(bar_, steps);
  EXPECT_EQ(steps[23], 32);
  EXPECT_EQ(steps[46], 64);
  EXPECT_EQ(steps[69], 96);

  // The redraw took sheet 1, the one in front, into both charts.
  ASSERT_EQ(xb_->F1Book1->ActiveSheet(), 1);
  EXPECT_EQ(xb_->Label2[0]->text(), "A相50次谐波数据");
  EXPECT_FLOAT_EQ(xb_->VtChart1[1]->PointValue(1, 49), float(xb_value_part(cell(1, 21, 3))));
  const auto* wave = qobject_cast<QXYSeries*>(xb_->VtChart1[0]->drawnSeries(0));
  ASSERT_NE(wave, nullptr);
  ASSERT_EQ(wave->count(), 1000);
  EXPECT_FLOAT_EQ(float(wave->at(999).y()), float(xb_value_part(cell(1, 356, 2))));
}

INSTANTIATE_TEST_SUITE_P(Transports, TessraXbFetch, ::testing::Values(LinkMode::serial, LinkMode::network),
                         [](const auto& info) { return info.param == LinkMode::serial ? "serial" : "network"; });

class TessraXbFailure : public TessraXbFetchBase {
 protected:
  void SetUp() override {
    TessraXbFetchBase::SetUp();
    if (HasFatalFailure()) return;
    open();
  }
};

// After a complete fetch the meter's values move; a second fetch that fails in a phase leaves
// the phases before it new and the failed and later ones as they were, says nothing of its
// own, does not redraw the charts, and still writes the last page word.
TEST_F(TessraXbFailure, AFailedPhaseEndsTheFetchSilently) {
  struct Case {
    const char* name;
    sim::Fault fault;
    std::vector<bool> answers;  // Retry/Cancel
    std::vector<QString> boxes;
    int failed;                 // the phase that ended the fetch
    bool harmonics_written;     // its harmonic cells are new
    Frame last_read;
  } cases[] = {
      {"phase C current harmonics", at(sim::Fault::bad_crc, 1398), {}, {}, 2, false, {3, 1398, 100}},
      {"phase C voltage harmonics", at(sim::Fault::bad_crc, 1298), {}, {}, 2, false, {3, 1398, 100}},
      {"phase B eight values", at(sim::Fault::bad_crc, 1026), {}, {}, 1, false, {3, 1026, 16}},
      {"phase A sample block cancelled", at(sim::Fault::bad_crc, 1842), {false}, {"召测波形曲线，失败！"}, 0, true,
       {3, 1842, 100}},
  };
  fetch();
  ASSERT_EQ(boxes().size(), 1u);
  int shift = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString thd[3], volt[3], curr[3];
    for (int p = 0; p < 3; ++p) thd[p] = cell(p + 1, 2, 3), volt[p] = cell(p + 1, 3, 2), curr[p] = cell(p + 1, 13, 2);
    const float drawn = xb_->VtChart1[1]->PointValue(0, 0);
    const QString title = xb_->Label2[0]->text();
    ++shift;
    for (int p = 0; p < 3; ++p) {
      meter().set_float(kXbBase[p] + 2, 10.0f * shift + p);    // THDu
      meter().set_float(kXbBase[p] + 18, 20.0f * shift + p);   // voltage harmonic 1
      meter().set_float(kXbBase[p] + 118, 30.0f * shift + p);  // current harmonic 1
    }
    meter().clear_requests();
    seam_->clear();
    bar_.clear();
    meter().push_fault(c.fault);
    for (bool a : c.answers) seam_->answer(a);
    fetch();

    EXPECT_EQ(boxes(), c.boxes);
    const std::vector<Frame> w = wire();
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[w.size() - 2], c.last_read);
    expect_ended();
    for (int p = 0; p < 3; ++p) {
      SCOPED_TRACE(p);
      const bool harmonics_new = p < c.failed || (p == c.failed && c.harmonics_written);
      if (harmonics_new) {
        EXPECT_EQ(cell(p + 1, 3, 2), "01:" + fmt(20.0f * shift + p, "######0.00"));
        EXPECT_EQ(cell(p + 1, 13, 2), "01:" + fmt(30.0f * shift + p, "######0.00"));
      } else {
        EXPECT_EQ(cell(p + 1, 3, 2), volt[p]);
        EXPECT_EQ(cell(p + 1, 13, 2), curr[p]);
      }
      if (p < c.failed) EXPECT_EQ(cell(p + 1, 2, 3), fmt(10.0f * shift + p, "######0.00") + "%");
      if (p > c.failed) EXPECT_EQ(cell(p + 1, 2, 3), thd[p]);
    }
    if (c.fault.start == 1026) EXPECT_EQ(cell(2, 2, 3), thd[1]) << "nothing written from the failure";
    EXPECT_EQ(xb_->VtChart1[1]->PointValue(0, 0), drawn) << "charts not redrawn";
    EXPECT_EQ(xb_->Label2[0]->text(), title);
    EXPECT_NE(bar_.back(), 100);
  }
}

// A page read-back that fails ends the fetch before any phase with the box's text alone, no
// empty line after it, and the last page word written.
TEST_F(TessraXbFailure, FailedPageReadBack) {
  meter().push_fault(at(sim::Fault::bad_crc, 0));
  fetch();
  EXPECT_EQ(boxes(), std::vector<QString>{"召测页面信息失败！"});
  EXPECT_EQ(wire(), (std::vector<Frame>{{16, 0, 2}, {3, 0, 2}, {3, 0, 2}, {3, 0, 2}, {16, 0, 2}}));
  expect_ended();
}

// After a complete fetch the charts show the sheet in front: phase A at first, phase C in red
// once its tab is pressed, and phase A again in its colour.
TEST_F(TessraXbFailure, ChartsFollowTheSheetInFront) {
  fetch();
  auto* tabs = xb_->F1Book1->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  struct Case {
    int sheet;
    const char* title;
    QColor color;
  } cases[] = {{3, "C相50次谐波数据", QColor(255, 0, 0)},
               {2, "B相50次谐波数据", QColor(0, 255, 0)},
               {1, "A相50次谐波数据", QColor(250, 200, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c.sheet - 1).center());
    ASSERT_EQ(xb_->F1Book1->ActiveSheet(), c.sheet);
    EXPECT_EQ(frm_xb::book_last, c.sheet);
    for (QLabel* l : xb_->Label2) EXPECT_EQ(l->text(), c.title);
    for (int s : {0, 1}) {
      const auto* line = qobject_cast<QXYSeries*>(xb_->VtChart1[0]->drawnSeries(s));
      const auto* bars = qobject_cast<QAreaSeries*>(xb_->VtChart1[1]->drawnSeries(s));
      ASSERT_TRUE(line && bars);
      EXPECT_EQ(line->color(), c.color);
      EXPECT_EQ(bars->brush().color(), c.color);
    }
    const auto* volt = qobject_cast<QXYSeries*>(xb_->VtChart1[0]->drawnSeries(0));
    const auto* curr = qobject_cast<QXYSeries*>(xb_->VtChart1[0]->drawnSeries(1));
    for (int n : {1, 500, 1000}) {
      const CellPos v = xb_sample_cell(0, n), i = xb_sample_cell(1, n);
      EXPECT_FLOAT_EQ(float(volt->at(n - 1).y()), float(xb_value_part(cell(c.sheet, v.row, v.col)))) << n;
      EXPECT_FLOAT_EQ(float(curr->at(n - 1).y()), float(xb_value_part(cell(c.sheet, i.row, i.col)))) << n;
    }
    for (int k : {1, 50}) {
      const CellPos pos = xb_harmonic_cell(1, k);
      EXPECT_FLOAT_EQ(xb_->VtChart1[1]->PointValue(1, k - 1), float(xb_value_part(cell(c.sheet, pos.row, pos.col))));
    }
  }
  EXPECT_NE(cell(1, 356, 2), cell(3, 356, 2)) << "the phases differ, so the switch is seen";
}

}  // namespace
