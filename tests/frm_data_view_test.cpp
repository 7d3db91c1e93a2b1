// The record window without a meter: its form per program, the curve boxes, the chart redraw
// from the list, the panel copy of a clicked row, the pointer readout and its click.
#include <QChart>
#include <QAbstractItemView>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "apps/korvin/tables.h"
#include "apps/tessra/tables.h"
#include "apps/velmar/tables.h"
#include "records/frm_data.h"
#include "tests/support/qstring_print.h"
#include "widgets/chart/pego.h"
#include "widgets/curt_button.h"
#include "widgets/dialogs/script_seam.h"
#include "widgets/grid/f1book.h"

using namespace meter;

namespace {

class RecordView : public ::testing::Test {
 protected:
  void SetUp() override {
    seam_ = &ScriptSeam::install();
    w_ = &frm_data::get(kVelmar);
    w_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w_));
  }
  void TearDown() override {
    if (frm_data* w = frm_data::loaded()) w->close();
    set_msg(nullptr);
  }

  // List rows as a fetch leaves them: columns 2, 3, 4 and the row count.
  void rows(const std::vector<std::array<const char*, 3>>& values) {
    for (size_t r = 0; r < values.size(); ++r)
      for (int c = 0; c < 3; ++c) w_->F1Book1->setCellText(int(r) + 1, c + 2, values[r][size_t(c)]);
    w_->F1Book1->setRowCount(int(values.size()));
  }

  // Moves the pointer over X position gx (points from 1) of the chart; clicks there when asked.
  void point_at(double gx, bool click = false) {
    QChart* chart = w_->Pego1->chart();
    auto* view = w_->Pego1->findChild<QChartView*>();
    auto* series = static_cast<QLineSeries*>(w_->Pego1->drawnSeries(0));
    ASSERT_TRUE(view && series);
    const QPointF in_chart = chart->mapToPosition(QPointF(gx, 0), series);
    QPoint at = view->mapFromScene(chart->mapToScene(in_chart));
    at.setY(view->viewport()->height() / 2);
    QTest::mouseMove(view->viewport(), at);
    if (click) QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  }

  ScriptSeam* seam_ = nullptr;
  frm_data* w_ = nullptr;
};

TEST(RecordForm, ProgramsDifferInTheirTable) {
  struct Case {
    const Model* model;
    bool recording, exit_shown, maximised;
    const char* progress;
    int boxes;
    const char* label_10_4;  // the panel's design sheet
  };
  for (const Case& c : {Case{&kVelmar, true, false, false, "ProgressBar2", 3, "特殊信息:"},
                        Case{&kKorvin, false, true, true, "PressBar2", 3, "特殊信息:"},
                        Case{&kTessra, false, true, true, "ProgressBar2", 9, "角度："}}) {
    SCOPED_TRACE(c.model->name);
    frm_data& w = frm_data::get(*c.model);
    w.show();
    EXPECT_EQ(w.Command3[1] != nullptr, c.recording);
    if (c.recording) EXPECT_EQ(w.Command3[1]->text(), "启动记录");
    EXPECT_EQ(w.Command2->isVisible(), c.exit_shown);
    EXPECT_EQ(w.isMaximized(), c.maximised);
    EXPECT_EQ(w.ProgressBar2->objectName(), c.progress);
    EXPECT_FALSE(w.ProgressBar2->isVisible());
    EXPECT_EQ(int(w.Check2.size()), c.boxes);
    EXPECT_EQ(w.Pego1->SeriesCount(), c.boxes);
    EXPECT_EQ(w.windowTitle(), "数据记录");
    EXPECT_EQ(w.F1Book2->book().sheet(1).name, "详细");
    EXPECT_EQ(w.F1Book2->CellText(10, 4), c.label_10_4);
    EXPECT_EQ(w.Label3.at(14)->text(), "06-09-22 10:00:00");
    w.close();
  }
}

// Clearing the only ticked box ticks it again, says so, and leaves that curve alone.
TEST_F(RecordView, AtLeastOneCurve) {
  EXPECT_TRUE(w_->Check2[0]->isChecked());
  w_->Check2[0]->click();
  EXPECT_TRUE(w_->Check2[0]->isChecked());
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(seam_->asked()[0].text, "至少应选择一条曲线！");
  EXPECT_NE(w_->Pego1->drawnSeries(0), nullptr);
  EXPECT_EQ(w_->Pego1->drawnSeries(1), nullptr);

  w_->Check2[2]->click();
  w_->Check2[0]->click();
  EXPECT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(w_->Pego1->drawnSeries(0), nullptr);
  EXPECT_NE(w_->Pego1->drawnSeries(2), nullptr);
}

TEST_F(RecordView, RedrawFromTheList) {
  rows({{{"230.5", "1.25", "-287.75"}}, {{"abc", "", "12x"}}, {{" 7e1", "0", "1"}}});
  w_->re_chart();
  Pego& c = *w_->Pego1;
  ASSERT_EQ(c.PointCount(), 3);
  const float want[3][3] = {{230.5f, 1.25f, -287.75f}, {0, 0, 12}, {70, 0, 1}};
  for (int p = 0; p < 3; ++p) {
    for (int s = 0; s < 3; ++s) EXPECT_EQ(c.PointValue(s, p), want[p][s]) << p << " " << s;
    EXPECT_EQ(c.PointLabel(p), QString::number(p + 1));
  }
  w_->F1Book1->setRowCount(0);
  w_->re_chart();
  EXPECT_EQ(c.PointCount(), 0);
}

// A click on a list row fills the panel; the standard cell keeps its text where the row has none.
TEST_F(RecordView, PanelCopyOfAClickedRow) {
  F1Book& list = *w_->F1Book1;
  F1Book& panel = *w_->F1Book2;
  list.setCellText(1, 2, "230.125");
  list.setCellText(1, 21, "3600.000");
  list.setCellText(1, 28, "1.000");
  list.setCellText(1, 29, "2.500");
  list.setCellText(1, 37, "100.000");
  list.setCellText(1, 136, "0.125");
  list.setCellText(1, 137, "3");
  list.setCellText(2, 2, "229.000");
  list.setCellText(2, 137, "1");
  emit list.Click(1, 5);
  EXPECT_EQ(panel.CellText(2, 3), "230.125");
  EXPECT_EQ(panel.CellText(10, 3), "3600.000");
  EXPECT_EQ(panel.CellText(11, 1), "CSA");
  EXPECT_EQ(panel.CellText(10, 5), "V-MEAN");
  EXPECT_EQ(panel.CellText(13, 3), "2.500");
  EXPECT_EQ(panel.CellText(14, 2), "01:100.00");
  EXPECT_EQ(panel.CellText(32, 3), "50:0.13");
  EXPECT_EQ(panel.CellText(2, 1), "电压(V):") << "labels stay";

  emit list.Click(2, 1);
  EXPECT_EQ(panel.CellText(2, 3), "229.000");
  EXPECT_EQ(panel.CellText(13, 3), "");
  EXPECT_EQ(panel.CellText(14, 2), "01:");
  EXPECT_EQ(panel.CellText(11, 1), "CSA") << "no standard in the row";
  EXPECT_EQ(panel.CellText(10, 5), "AC");
  EXPECT_EQ(list.CellText(2, 2), "229.000") << "the list is not changed";
}

// The readout follows the pointer up to the fixed bound; a click on point p > 0 selects row p + 1.
TEST_F(RecordView, PointerReadoutAndClick) {
  std::vector<std::array<const char*, 3>> values(40, {"1.5", "2.25", "3"});
  values[9] = {"231.456", "5", "-6"};
  rows(values);
  w_->re_chart();
  QLabel& label = *w_->Label3.at(14);

  point_at(10.5);  // point 9
  EXPECT_EQ(label.text(), "10");
  EXPECT_EQ(w_->Label3.at(0)->text(), "231.46");
  EXPECT_EQ(w_->Label3.at(2)->text(), "-6.00");
  EXPECT_FALSE(w_->Label3.at(0)->isVisible());

  point_at(0.5);  // left of the first point
  EXPECT_EQ(label.text(), "10") << "the record number stays";
  EXPECT_EQ(w_->Label3.at(0)->text(), "");

  point_at(10.5, true);
  EXPECT_EQ(w_->F1Book1->findChild<QAbstractItemView*>()->currentIndex().row(), 9);
  point_at(1.5, true);  // point 0
  EXPECT_EQ(label.text(), "1");
  EXPECT_EQ(w_->F1Book1->findChild<QAbstractItemView*>()->currentIndex().row(), 9) << "nothing selected";
}

}  // namespace
