// tessra's harmonics fetch against the simulated three-phase meter where it differs from velmar's:
// its own window, a failed phase ending the fetch without a message, the charts following the
// sheet in front. A whole fetch and a failed page read-back are rows of the table over the
// programs (frm_xb_fetch_test.cpp).
#include <QAreaSeries>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QXYSeries>
#include <gtest/gtest.h>

#include "core/format.h"
#include "harmonics/xb_format.h"
#include "models/tessra/frm_main_tessra.h"
#include "models/tessra/frm_xb_tessra.h"
#include "tests/support/qstring_print.h"
#include "tests/support/xb_fetch_fixture.h"
#include "widgets/chart/pego.h"
#include "widgets/grid/f1book.h"

using namespace meter;

namespace {

using testsupport::fault_at;
using testsupport::Frame;

constexpr int kXbBase[] = {768, 1024, 1280};

class TessraXbFetchBase : public testsupport::XbFetchFixture {
 protected:
  sim::Options options() const override { return testsupport::sim_options(sim::Model::tessra); }
  void open() {
    XbFetchFixture::open(kTessra);
    ASSERT_NE(dynamic_cast<frm_xb_tessra*>(xb_), nullptr) << "tessra's own window";
  }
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
      {"phase C current harmonics", fault_at(sim::Fault::bad_crc, 1398), {}, {}, 2, false, {3, 1398, 100}},
      {"phase C voltage harmonics", fault_at(sim::Fault::bad_crc, 1298), {}, {}, 2, false, {3, 1398, 100}},
      {"phase B eight values", fault_at(sim::Fault::bad_crc, 1026), {}, {}, 1, false, {3, 1026, 16}},
      {"phase A sample block cancelled", fault_at(sim::Fault::bad_crc, 1842), {false}, {"召测波形曲线，失败！"}, 0, true,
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
    expect_ended_after(c.last_read);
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
