// tessra_modbus's record window without a meter: its form, the nine curve boxes, the panel's
// design sheet, the chart over four rows a record, and the readout's two bounds.
#include <QAbstractItemView>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "apps/tessra/tables.h"
#include "core/format.h"
#include "records/frm_data.h"
#include "tests/support/qstring_print.h"
#include "widgets/chart/pego.h"
#include "widgets/curt_button.h"
#include "widgets/dialogs/script_seam.h"
#include "widgets/draw/geometry.h"
#include "widgets/grid/f1book.h"

using namespace meter;

namespace {

class TessraRecordView : public ::testing::Test {
 protected:
  void SetUp() override {
    seam_ = &ScriptSeam::install();
    w_ = &frm_data::get(kTessra);
    w_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w_));
  }
  void TearDown() override {
    if (frm_data* w = frm_data::loaded()) w->close();
    set_msg(nullptr);
  }

  // n records as a fetch leaves them: U, I, P of phase p in its row, value 100 p + q + i / 1000.
  void records(int n) {
    F1Book& list = *w_->F1Book1;
    for (int i = 0; i < n; ++i)
      for (int p = 0; p < 4; ++p)
        for (int q = 0; q < 3; ++q)
          list.setCellText(4 * i + 1 + p, 2 + q, fmt(100 * p + q + i / 1000.0, "######0.000"));
    list.setRowCount(4 * n);
  }

  // Moves the pointer over X position gx (points from 1) of the chart; clicks there when asked.
  void point_at(double gx, bool click = false) {
    QChart* chart = w_->Pego1->chart();
    auto* view = w_->Pego1->findChild<QChartView*>();
    QAbstractSeries* drawn = nullptr;
    for (int s = 0; s < 9 && !drawn; ++s) drawn = w_->Pego1->drawnSeries(s);
    ASSERT_TRUE(view && drawn);
    const QPointF in_chart = chart->mapToPosition(QPointF(gx, 0), drawn);
    QPoint at = view->mapFromScene(chart->mapToScene(in_chart));
    at.setY(view->viewport()->height() / 2);
    QTest::mouseMove(view->viewport(), at);
    if (click) QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  }

  int selected_row() const { return w_->F1Book1->findChild<QAbstractItemView*>()->currentIndex().row() + 1; }

  ScriptSeam* seam_ = nullptr;
  frm_data* w_ = nullptr;
};

TEST_F(TessraRecordView, FormPlacesAndControls) {
  const frm_data& w = *w_;
  struct Place {
    const char* what;
    const QWidget* widget;
    QRect want;
  };
  const Place places[] = {
      {"Pego1", w.Pego1, twips_rect(0, 0, 11355, 4065)},
      {"Command4", w.Command4, twips_rect(10500, 0, 795, 285)},
      {"Frame2", w.Frame2, twips_rect(11280, -60, 2055, 4155)},
      {"ProgressBar2", w.ProgressBar2, twips_rect(13380, 840, 1875, 255)},
      {"Command1(0)", w.Command1[0], twips_rect(13500, 1140, 1695, 975)},
      {"Command1(2)", w.Command1[2], twips_rect(13500, 2820, 1695, 975)},
      {"Command1(3)", w.Command1[3], twips_rect(12960, 4860, 1935, 975)},
      {"Command2", w.Command2, twips_rect(14520, 0, 795, 375)},
      {"F1Book1", w.F1Book1, twips_rect(0, 4080, 5745, 6615)},
      {"F1Book2", w.F1Book2, twips_rect(5760, 4080, 9555, 6615)},
  };
  for (const Place& p : places) EXPECT_EQ(design_rect(p.widget), p.want) << p.what;
  EXPECT_EQ(w.normalGeometry().size(), QSize(twips(15270), twips(10725)));
  EXPECT_TRUE(w.isMaximized());
  for (const QPushButton* b : w.Command3) EXPECT_EQ(b, nullptr);
  EXPECT_TRUE(w.Command2->isVisible());
  EXPECT_EQ(w.Command2->text(), "退出");
  EXPECT_FALSE(w.ProgressBar2->isVisible());
  // "返回主界面" lies over the panel and must stay clickable there.
  const QPoint centre = w.Command1[3]->geometry().center();
  EXPECT_EQ(w.childAt(centre), w.Command1[3]);

  const char* captions[] = {"U1:", "I1:", "P1:", "U2:", "I2:", "P2:", "U3:", "I3:", "P3:"};
  const int tops[] = {480, 720, 960, 1320, 1560, 1800, 2160, 2400, 2640};
  const QColor swatch[] = {QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 0)};
  ASSERT_EQ(w.Check2.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const QCheckBox& box = *w.Check2[i];
    EXPECT_EQ(box.text(), captions[i]);
    EXPECT_EQ(box.isChecked(), i % 3 == 0);
    EXPECT_EQ(design_rect(&box).topLeft(), twips_rect(360, tops[i], 0, 0).topLeft());
    EXPECT_EQ(box.palette().color(QPalette::WindowText), i % 3 == 0 ? QColor(0, 0, 0) : QColor(0, 0, 0x40));
    EXPECT_EQ(w.Shape1[i]->palette().color(QPalette::Window), swatch[i % 3]);
    EXPECT_EQ(design_rect(w.Shape1[i]).left(), twips(60));
    EXPECT_EQ(design_rect(w.Label3.at(i)).left(), twips(960));
    EXPECT_FALSE(w.Label3.at(i)->isVisible());
  }
}

// Rows 10 and 11 carry the angle, the phase and the mode; the THD labels end in a full-width colon.
TEST_F(TessraRecordView, PanelDesignSheet) {
  const F1Book& panel = *w_->F1Book2;
  struct Label {
    int row, col;
    const char* text;
  };
  for (const Label& l : {Label{10, 1, "积分时间:"}, Label{10, 4, "角度："}, Label{10, 6, "相位："},
                         Label{11, 6, "特殊信息:"}, Label{13, 2, "THDu："}, Label{23, 2, "THDi："},
                         Label{2, 1, "电压(V):"}, Label{12, 1, "1~~50次谐波数据 %   "}})
    EXPECT_EQ(panel.CellText(l.row, l.col), l.text) << l.row << "," << l.col;
}

// The voltage curves of the three phases are drawn at first; clearing U1 leaves U2 and U3 without a
// message; the redraw takes U, I and P of rows A, B, C of each record, never the fourth row.
TEST_F(TessraRecordView, NineCurvesFromFourRowsARecord) {
  for (int s = 0; s < 9; ++s) EXPECT_EQ(w_->Pego1->drawnSeries(s) != nullptr, s % 3 == 0) << s;
  records(3);
  w_->F1Book1->setCellText(13, 2, "stray");  // a fifth row is no record
  w_->F1Book1->setRowCount(14);
  w_->Check2[0]->click();
  w_->re_chart();
  EXPECT_TRUE(seam_->asked().empty());
  for (int s = 0; s < 9; ++s) EXPECT_EQ(w_->Pego1->drawnSeries(s) != nullptr, s == 3 || s == 6) << s;
  const Pego& c = *w_->Pego1;
  ASSERT_EQ(c.PointCount(), 3);
  for (int s = 0; s < 9; ++s) EXPECT_FLOAT_EQ(c.PointValue(s, 2), float(100 * (s / 3) + s % 3 + 0.002)) << s;
  EXPECT_EQ(c.PointLabel(2), "3");
  const auto* u2 = static_cast<const QLineSeries*>(c.drawnSeries(3));
  const auto* u3 = static_cast<const QLineSeries*>(c.drawnSeries(6));
  EXPECT_EQ(u2->pen().style(), Qt::SolidLine);
  EXPECT_NE(u3->pen().style(), Qt::SolidLine);
  EXPECT_EQ(u2->pen().color(), QColor(255, 255, 0));

  for (int i : {3, 6}) w_->Check2[i]->click();  // the last one ticked again
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(seam_->asked()[0].text, "至少应选择一条曲线！");
  EXPECT_TRUE(w_->Check2[6]->isChecked());
  for (int s = 0; s < 9; ++s) EXPECT_EQ(w_->Pego1->drawnSeries(s) != nullptr, s == 6) << s;
}

// 500 records: the pointer reads out up to point 309 only, a click up to 15000; a click on
// record 400 selects its "A" row, 1597.
TEST_F(TessraRecordView, ReadoutBounds) {
  records(500);
  w_->re_chart();
  QLabel& point = *w_->Label3.at(14);

  point_at(300.5);
  EXPECT_EQ(point.text(), "300");
  EXPECT_EQ(w_->Label3.at(4)->text(), "101.30") << "I2 of record 300";
  EXPECT_EQ(w_->Label3.at(8)->text(), "202.30");

  point_at(400.5);
  EXPECT_EQ(point.text(), "300") << "the record number stays";
  for (int i = 0; i < 9; ++i) EXPECT_EQ(w_->Label3.at(i)->text(), "") << i;

  point_at(400.5, true);
  EXPECT_EQ(point.text(), "400");
  EXPECT_EQ(w_->Label3.at(0)->text(), "0.40");
  EXPECT_EQ(w_->Label3.at(8)->text(), "202.40");
  EXPECT_EQ(selected_row(), 1597);

  point_at(1.5, true);  // the first record: read out, nothing selected
  EXPECT_EQ(point.text(), "1");
  EXPECT_EQ(selected_row(), 1597);
}

}  // namespace
