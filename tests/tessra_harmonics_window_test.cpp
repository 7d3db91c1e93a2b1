// tessra's harmonics window apart from the fetch: its form (its border, bar and sheets are rows of
// the table over the programs, frm_xb_window_test.cpp), the charts' set-up, the redraw from the
// sheet in front before any fetch, and the export of all sheets.
#include <QAreaSeries>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QXYSeries>
#include <gtest/gtest.h>

#include "apps/tessra/tables.h"
#include "models/tessra/frm_xb_tessra.h"
#include "tests/support/qstring_print.h"
#include "widgets/chart/pego.h"
#include "widgets/dialogs/script_seam.h"
#include "widgets/draw/geometry.h"
#include "widgets/grid/f1book.h"

using namespace meter;

namespace {

class TessraXbWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    seam_ = &ScriptSeam::install();
    frm_xb::book_last = 0;
    w_ = dynamic_cast<frm_xb_tessra*>(&frm_xb::load(kTessra));
    ASSERT_NE(w_, nullptr);
    w_->show();
  }
  void TearDown() override {
    if (frm_xb* w = frm_xb::loaded()) w->close();
  }
  void press_on_cells() {
    for (QTableView* v : w_->F1Book1->findChildren<QTableView*>())
      if (v->isVisible()) return QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    ADD_FAILURE() << "no sheet shown";
  }
  static QXYSeries* drawn(Pego* chart, int series) { return qobject_cast<QXYSeries*>(chart->drawnSeries(series)); }
  // A line's colour, or a bar series' fill.
  static QColor color_of(Pego* chart, int series) {
    QAbstractSeries* s = chart->drawnSeries(series);
    if (auto* area = qobject_cast<QAreaSeries*>(s)) return area->brush().color();
    if (auto* line = qobject_cast<QXYSeries*>(s)) return line->color();
    return QColor();
  }

  ScriptSeam* seam_ = nullptr;
  frm_xb_tessra* w_ = nullptr;
};

// The border, the bar and Command4's place are a row of the table over the programs
// (frm_xb_window_test.cpp).
TEST_F(TessraXbWindow, Form) {
  EXPECT_EQ(w_->Command4->palette().color(QPalette::Button), w_->palette().color(QPalette::Window));
  EXPECT_EQ(design_rect(w_->Label2[0]).topLeft(), twips_rect(1770, 150, 0, 0).topLeft());
  EXPECT_EQ(design_rect(w_->Label2[1]).topLeft(), twips_rect(1800, 120, 0, 0).topLeft());
  for (QLabel* l : w_->Label2) {
    EXPECT_TRUE(l->alignment() & Qt::AlignHCenter);
    l->setText("C相50次谐波数据");
    EXPECT_GE(design_rect(l).width(), l->sizeHint().width()) << "a phase's title is not clipped";
  }
  EXPECT_EQ(design_rect(w_->Label2[0]).width(), design_rect(w_->Label2[1]).width());
}

// Both waveforms in the same yellow until a redraw gives them the phase's colour; the current
// dotted.
TEST_F(TessraXbWindow, WaveformSetUp) {
  Pego& wave = *w_->VtChart1[0];
  wave.ChartAction(0);
  ASSERT_NE(drawn(&wave, 1), nullptr);
  EXPECT_EQ(drawn(&wave, 0)->color(), QColor(255, 255, 0));
  EXPECT_EQ(drawn(&wave, 1)->color(), QColor(255, 255, 0));
  EXPECT_EQ(drawn(&wave, 0)->pen().style(), Qt::SolidLine);
  EXPECT_EQ(drawn(&wave, 1)->pen().style(), Qt::DotLine);
}

// Before any fetch, sheet B in front: a press draws phase B's empty sheet, green, all zeros.
// A further press on the same sheet changes nothing.
TEST_F(TessraXbWindow, PressBeforeTheFirstFetch) {
  w_->F1Book1->setActiveSheet(2);
  for (Pego* chart : w_->VtChart1) chart->setPointValue(0, 3, 7);
  press_on_cells();
  EXPECT_EQ(frm_xb::book_last, 2);
  for (QLabel* l : w_->Label2) EXPECT_EQ(l->text(), "B相50次谐波数据");
  for (Pego* chart : w_->VtChart1) {
    for (int s : {0, 1}) EXPECT_EQ(color_of(chart, s), QColor(0, 255, 0)) << s;
    for (int s : {0, 1})
      for (int p = 0; p < chart->PointCount(); ++p) ASSERT_EQ(chart->PointValue(s, p), 0) << s << "," << p;
  }
  EXPECT_EQ(drawn(w_->VtChart1[0], 0)->count(), 1000);

  w_->VtChart1[0]->setPointValue(0, 0, 5);
  press_on_cells();
  EXPECT_EQ(w_->VtChart1[0]->PointValue(0, 0), 5) << "same sheet: no redraw";
}

// "保存为Excel" writes the three phase sheets into one workbook.
TEST_F(TessraXbWindow, ExportHoldsEveryPhase) {
  QTemporaryDir dir;
  for (int s = 1; s <= 3; ++s) w_->F1Book1->setSheetCellText(s, 3, 2, QString("01:%1.00").arg(s));
  const QString path = dir.filePath("h.xlsx");
  seam_->answer_save(path);
  w_->Command3->click();
  ASSERT_EQ(seam_->asked().size(), 2u);
  EXPECT_EQ(seam_->asked()[1].text, "导出谐波数据成功！");

  const char* script = R"py(
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print("|".join(re.findall(r'<sheet name="([^"]+)"', z.read("xl/workbook.xml").decode())))
strings = z.read("xl/sharedStrings.xml").decode() if "xl/sharedStrings.xml" in z.namelist() else ""
for k in (1, 2, 3):
    sheet = z.read(f"xl/worksheets/sheet{k}.xml").decode()
    print(f"01:{k}.00" in strings or f"01:{k}.00" in sheet)
)py";
  QProcess p;
  p.start(QStringLiteral("python3"), {"-c", script, path});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "A相谐波、波形|B相谐波、波形|C相谐波、波形");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(lines[k], "True") << k;
}

}  // namespace
