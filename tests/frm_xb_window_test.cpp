// The harmonics window apart from its fetch: its form, the grid template and index labels (with
// the border and the bar, a table over the programs), the charts' set-up, the display options,
// the zoom reset, the grid's press handler and the export.
#include <QChart>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QXYSeries>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "apps/korvin/tables.h"
#include "apps/tessra/tables.h"
#include "apps/velmar/tables.h"
#include "core/globals.h"
#include "core/workbook/workbook.h"
#include "harmonics/frm_xb.h"
#include "harmonics/xb_model.h"
#include "tests/support/qstring_print.h"
#include "widgets/chart/pego.h"
#include "widgets/dialogs/script_seam.h"
#include "widgets/draw/geometry.h"
#include "widgets/grid/f1book.h"

using namespace meter;

namespace {

// Shared by every test here. SetUp and TearDown keep one test's window and grid-press state from
// leaking into the next.
class XbWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Message boxes and the save dialog go through this seam. Tests queue answers with answer and
    // answer_save, and read back what was shown through asked().
    seam_ = &ScriptSeam::install();
    // book_last is static and survives windows. PressOnTheGrid expects it to move from 0 to 1 on
    // the first press, so every test starts as if the program had just begun.
    frm_xb::book_last = 0;
  }
  void TearDown() override {
    // A window left loaded would be what the next test's get or load finds. Closing it here makes
    // each test open a fresh one.
    if (frm_xb* w = frm_xb::loaded()) w->close();
  }
  // This opens velmar by default through frm_xb::get. The parameterised fixture below uses
  // frm_xb::load instead.
  frm_xb& open(const Model& m = kVelmar) {
    frm_xb& w = frm_xb::get(m);
    w.show();
    return w;
  }

  ScriptSeam* seam_ = nullptr;
};

// Returns the first vertical axis attached to the series. It is null when there is none or when
// that axis is not a QValueAxis. Tests compare the pointers to tell shared axes from separate
// ones.
QValueAxis* y_axis_of(QAbstractSeries* s) {
  for (QAbstractAxis* a : s->attachedAxes())
    if (a->orientation() == Qt::Vertical) return qobject_cast<QValueAxis*>(a);
  return nullptr;
}

// Gives -1 when the chart has not drawn that series, or when it is not an XY series. This keeps
// "not drawn" apart from a drawn series with 0 points.
int drawn_points(Pego* chart, int series) {
  const auto* s = qobject_cast<QXYSeries*>(chart->drawnSeries(series));
  return s ? int(s->count()) : -1;
}

// A program's window as it opens: its border, its bar, and its grid template.
struct XbWindowProgram {
  const char* name;
  const Model* model;
  bool maximised;      // else a fixed border
  bool bar_in_panel;   // PBar1 inside the chart panel, else on the form
  QRect bar, unzoom;   // PBar1, Command4 "恢复100%"
  bool bar_shown;      // PBar1 until the end of the first fetch
  int sheets, samples;  // grid sheets; waveform points a channel
  const char* last_sheet;
  // sheet is 1-based, as F1Book's SheetCellText counts it. An empty text asserts that the template
  // leaves the cell blank.
  struct Cell {
    int sheet, row, col;
    const char* text;
  };
  std::vector<Cell> cells;  // template labels, and cells it leaves empty
};

// Samples start at row 23, three to a row, in columns 2 to 4 for voltage and 5 to 7 for current.
// For 1000 samples, 333 full rows reach row 355, so row 356 holds only sample 1000 in column 2
// (and 5) and leaves column 3 empty.
const XbWindowProgram kVelmarWindow{
    "velmar", &kVelmar, false, false, twips_rect(6900, 0, 1875, 195), twips_rect(6300, 630, 915, 375), false,
    1, 1000, "谐波、波形",
    {{1, 1, 1, "1~~50次谐波数据 %   "}, {1, 2, 2, "THDu:"}, {1, 3, 2, "01:   "}, {1, 11, 3, "50:   "},
     {1, 13, 2, "01:   "}, {1, 21, 3, "50:   "}, {1, 23, 2, "001:   "}, {1, 23, 5, "001:   "},
     {1, 356, 2, "1000:   "}, {1, 356, 5, "1000:   "}, {1, 356, 3, ""}, {1, 1, 7, ""}}};
// For 2048 samples, (705 - 23) * 3 = 2046. Row 705 therefore holds samples 2047 and 2048, putting
// 2048 in column 3 for voltage and column 6 for current, and row 706 stays empty.
const XbWindowProgram kKorvinWindow{
    "korvin", &kKorvin, true, true, twips_rect(6900, 120, 1875, 195), twips_rect(6300, 630, 915, 375), false,
    1, 2048, "谐波、波形", {{1, 705, 3, "2048:   "}, {1, 705, 6, "2048:   "}, {1, 706, 2, ""}}};
// Three phase sheets; the index labels stand in the first only.
const XbWindowProgram kTessraWindow{
    "tessra", &kTessra, true, true, twips_rect(6900, 120, 1875, 195), twips_rect(6270, 630, 915, 375), true,
    3, 1000, "C相谐波、波形",
    {{1, 2, 1, "A相电压谐波"}, {2, 12, 1, "B相电流谐波"}, {3, 2, 2, "THDu："}, {3, 12, 2, "THDi："},
     {1, 3, 2, "01:   "}, {1, 356, 5, "1000:   "}, {2, 3, 2, ""}, {3, 356, 5, ""}, {2, 22, 2, "电压波形数据"}}};

// The same checks are run once for each program's window table, opened through frm_xb::load with
// that program's model.
class XbWindowOverModel : public XbWindow, public ::testing::WithParamInterface<const XbWindowProgram*> {
 protected:
  const XbWindowProgram& program() const { return *GetParam(); }
  frm_xb& open() {
    frm_xb& w = frm_xb::load(*program().model);
    w.show();
    return w;
  }
};

TEST_P(XbWindowOverModel, BorderAndBar) {
  const XbWindowProgram& p = program();
  frm_xb& w = open();
  // A maximised window and a fixed border are checked as opposites. Equal minimum and maximum
  // sizes stand for the fixed border.
  EXPECT_EQ(bool(w.windowState() & Qt::WindowMaximized), p.maximised);
  EXPECT_EQ(w.minimumSize() == w.maximumSize(), !p.maximised) << "fixed border";
  EXPECT_EQ(w.PBar1->parentWidget(), p.bar_in_panel ? w.Picture1 : &w);
  EXPECT_EQ(design_rect(w.PBar1), p.bar);
  EXPECT_EQ(w.PBar1->isVisible(), p.bar_shown);
  EXPECT_EQ(design_rect(w.Command4), p.unzoom);
}

// Checks the sheet count, the name of the last sheet and the listed cells. The bar chart always
// has 50 points, one per harmonic, and the waveform chart has one point per sample.
TEST_P(XbWindowOverModel, TemplateCells) {
  const XbWindowProgram& p = program();
  frm_xb& w = open();
  const F1Book& g = *w.F1Book1;
  ASSERT_EQ(g.SheetCount(), p.sheets);
  EXPECT_EQ(g.book().sheet(p.sheets).name, p.last_sheet);
  for (const XbWindowProgram::Cell& c : p.cells)
    EXPECT_EQ(g.SheetCellText(c.sheet, c.row, c.col), c.text) << c.sheet << ":" << c.row << "," << c.col;
  EXPECT_EQ(w.VtChart1[0]->PointCount(), p.samples);
  EXPECT_EQ(w.VtChart1[1]->PointCount(), 50);
}

// Test names are taken from the program's name field.
INSTANTIATE_TEST_SUITE_P(Programs, XbWindowOverModel,
                         ::testing::Values(&kVelmarWindow, &kKorvinWindow, &kTessraWindow),
                         [](const auto& info) { return std::string(info.param->name); });

// The window has no close button and no system menu, so "退出" is its only way out. Places are
// compared in twips through design_rect.
TEST_F(XbWindow, Form) {
  frm_xb& w = open();
  EXPECT_EQ(w.windowTitle(), "谐波数据");
  EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowSystemMenuHint);
  struct Place {
    QWidget* w;
    QRect at;
  } places[] = {
      {w.Command1, twips_rect(8820, 60, 1755, 675)},  {w.Command3, twips_rect(11160, 60, 1755, 675)},
      {w.Command2, twips_rect(13530, 60, 1665, 675)}, {w.F1Book1, twips_rect(7200, 780, 8115, 10275)},
      {w.VtChart1[0], twips_rect(0, 1020, 7215, 4935)}, {w.VtChart1[1], twips_rect(0, 6420, 7215, 4455)},
  };
  for (const Place& p : places) EXPECT_EQ(design_rect(p.w), p.at) << p.w->metaObject()->className();
  EXPECT_EQ(w.Command1->text(), "召测数据");
  EXPECT_EQ(w.Command2->text(), "退出");
  EXPECT_EQ(w.Command3->text(), "保存为Excel");
  EXPECT_EQ(w.Command4->text(), "恢复100%");
  EXPECT_EQ(w.Label2[0]->text(), "50次谐波数据  ");
  EXPECT_EQ(w.Label1[1]->text(), "谐波图形：");
  EXPECT_EQ(w.Label1[0]->text(), "棒形图：");
  EXPECT_TRUE(w.Option1[0]->isChecked());
  EXPECT_EQ(w.Option1[1]->text(), "方式二");
  EXPECT_EQ(w.y(), 0) << "at the top edge of the screen";
}

// The design workbooks hold each phase's sheet with its template labels and nothing else.
TEST_F(XbWindow, DesignWorkbooks) {
  // The number of non-empty cells in each sheet must equal the number of template labels from
  // xb_template. Together with the text check, this proves the sheet holds those labels and
  // nothing else.
  for (const Model* m : {&kVelmar, &kKorvin, &kTessra}) {
    SCOPED_TRACE(m->name);
    Workbook book;
    ASSERT_TRUE(book.read_vts(QString::fromLatin1(m->xb.book))) << "resource of the window's library";
    const XbModel& xb = *m->xb.fetch;
    ASSERT_EQ(book.sheet_count(), int(xb.phases.size()));
    for (int p = 0; p < book.sheet_count(); ++p) {
      const Sheet& sh = book.sheet(p + 1);
      EXPECT_EQ(sh.name, xb.phases[size_t(p)].sheet);
      int cells = 0;
      for (int r = 1; r <= sh.rows; ++r)
        for (int c = 1; c <= sh.cols; ++c) cells += !book.cell(p + 1, r, c).isEmpty();
      const std::vector<CellWrite> labels = xb_template(xb, p);
      EXPECT_EQ(cells, int(labels.size()));
      for (const CellWrite& l : labels) EXPECT_EQ(book.cell(p + 1, l.row, l.col), l.text) << l.row << "," << l.col;
    }
  }
  EXPECT_EQ(kVelmar.xb.fetch->phases[0].sheet, "谐波、波形");
}

// Each chart has three series, but set-up alone draws none of them. drawnSeries stays null until
// re_chart or a rebuild.
TEST_F(XbWindow, SetUp) {
  frm_xb& w = open();
  for (Pego* chart : w.VtChart1) {
    EXPECT_EQ(chart->SeriesCount(), 3);
    EXPECT_EQ(chart->drawnSeries(0), nullptr) << "the set-up does not rebuild";
  }

  // After re_chart the waveform has velmar's 1000 points per channel, and the third series stays
  // undrawn on both charts.
  w.re_chart();
  Pego& wave = *w.VtChart1[0];
  Pego& bars = *w.VtChart1[1];
  EXPECT_EQ(drawn_points(&wave, 0), 1000);
  EXPECT_EQ(wave.drawnSeries(2), nullptr) << "the spare series is not drawn";
  EXPECT_EQ(bars.drawnSeries(2), nullptr);
  EXPECT_EQ(wave.drawnSeries(0)->name(), "电压");
  EXPECT_EQ(wave.drawnSeries(1)->name(), "电流");
  // Separate y axes for voltage and current are the "方式一" layout that Form shows as selected at
  // open.
  EXPECT_NE(y_axis_of(wave.drawnSeries(0)), y_axis_of(wave.drawnSeries(1))) << "voltage and current on two axes";
  EXPECT_EQ(qobject_cast<QXYSeries*>(wave.drawnSeries(0))->color(), QColor(255, 255, 0));
  EXPECT_EQ(qobject_cast<QXYSeries*>(wave.drawnSeries(1))->color(), QColor(0, 255, 0));
  for (int s : {0, 1}) {
    EXPECT_TRUE(bars.drawnSeries(s)->inherits("QAreaSeries")) << "bars on axis " << s;
    EXPECT_EQ(y_axis_of(bars.drawnSeries(s))->labelsColor(), s ? QColor(0, 255, 0) : QColor(255, 255, 0));
  }
}

// "方式二" puts both waveforms on the first axis, "方式一" gives them theirs again; only the
// waveform chart is rebuilt. "恢复100%" unzooms both without rebuilding.
TEST_F(XbWindow, AxisLayoutAndUnzoom) {
  frm_xb& w = open();
  Pego& wave = *w.VtChart1[0];
  w.Option1[1]->click();
  ASSERT_NE(wave.drawnSeries(0), nullptr);
  EXPECT_EQ(y_axis_of(wave.drawnSeries(0)), y_axis_of(wave.drawnSeries(1)));
  EXPECT_EQ(w.VtChart1[1]->drawnSeries(0), nullptr);
  w.Option1[0]->click();
  EXPECT_NE(y_axis_of(wave.drawnSeries(0)), y_axis_of(wave.drawnSeries(1)));
  EXPECT_EQ(w.VtChart1[1]->drawnSeries(0), nullptr);

  w.re_chart();
  // A point value changed without a rebuild stays 0 in the drawn series. So a drawn y of 0 after
  // unzoom proves the chart was not rebuilt.
  wave.setPointValue(0, 0, 5);
  for (Pego* chart : w.VtChart1) {
    chart->chart()->zoomIn();
    ASSERT_TRUE(chart->chart()->isZoomed());
  }
  w.Command4->click();
  for (Pego* chart : w.VtChart1) EXPECT_FALSE(chart->chart()->isZoomed());
  EXPECT_EQ(qobject_cast<QXYSeries*>(wave.drawnSeries(0))->at(0).y(), 0) << "not rebuilt";
}

// The first press on the grid after start rebuilds both charts; later presses on the same
// sheet, in this window or a later one, do nothing.
TEST_F(XbWindow, PressOnTheGrid) {
  frm_xb* w = &open();
  // Mouse events on a QTableView go to its viewport. The click at (20, 20) lands on a cell of the
  // active sheet.
  QWidget* cells = w->F1Book1->findChild<QTableView*>()->viewport();
  QTest::mouseClick(cells, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(frm_xb::book_last, 1);
  ASSERT_NE(w->VtChart1[0]->drawnSeries(0), nullptr);
  EXPECT_NE(w->VtChart1[1]->drawnSeries(0), nullptr);
  w->VtChart1[0]->setPointValue(0, 0, 5);
  QTest::mouseClick(cells, Qt::LeftButton, {}, QPoint(20, 20));
  // The drawn series still shows 0 rather than the 5 just set, so the second press on the same
  // sheet did not rebuild.
  EXPECT_EQ(qobject_cast<QXYSeries*>(w->VtChart1[0]->drawnSeries(0))->at(0).y(), 0);

  w->close();
  // book_last keeps its value of 1 across windows. The first press in this new window therefore
  // counts as a press on the same sheet and leaves both charts undrawn.
  w = &open();
  QTest::mouseClick(w->F1Book1->findChild<QTableView*>()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(w->VtChart1[0]->drawnSeries(0), nullptr);
}

// "退出" unloads the window; the next one starts from the template.
TEST_F(XbWindow, ExitDropsTheValues) {
  // After "退出", loaded() is null and a new window shows the template text again, not the value
  // written before.
  frm_xb* w = &open();
  w->F1Book1->setSheetCellText(1, 3, 2, "01:99.00");
  w->Command2->click();
  EXPECT_EQ(frm_xb::loaded(), nullptr);
  w = &open();
  EXPECT_EQ(w->F1Book1->SheetCellText(1, 3, 2), "01:   ");
}

// Reads the first sheet's name and cells of an .xlsx the way a third party would; empty when
// Debian's python3 lacks openpyxl.
std::optional<QJsonObject> openpyxl_sheet(const QString& path, QString& why) {
  // The script exits with 3 when openpyxl cannot be imported. Otherwise it prints the first
  // sheet's title and every non-empty cell, keyed "row,column" with 1-based numbers.
  const char* script = R"(
import json, sys
try:
    import openpyxl
except ImportError:
    sys.exit(3)
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
cells = {f"{c.row},{c.column}": c.value for row in ws.iter_rows() for c in row if c.value is not None}
print(json.dumps({"name": ws.title, "cells": cells}))
)";
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {"-c", script, path});
  // A run that times out after 60 s, or exits with any other non-zero code, reports its stderr
  // instead. Only exit code 3 becomes "skip".
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    why = p.exitCode() == 3 ? "skip" : QString::fromUtf8(p.readAllStandardError());
    return std::nullopt;
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// xls_path is the folder the save dialog opens in. Cancelling the dialog or a save that fails
// leaves it unchanged; only a save that succeeds moves it to the saved file's folder.
TEST_F(XbWindow, Export) {
  QTemporaryDir dir;
  xls_path = dir.path() + "/before";
  frm_xb& w = open();
  w.F1Book1->setSheetCellText(1, 2, 5, "230.36");
  w.F1Book1->setSheetCellText(1, 3, 2, "01:100.00");

  // A nullopt answer stands for the user cancelling the save dialog.
  seam_->answer_save(std::nullopt);
  w.Command3->click();
  ASSERT_EQ(seam_->asked().size(), 1u);
  const SaveRequest& req = seam_->asked()[0].save;
  EXPECT_TRUE(QRegularExpression("^谐波数据\\(\\d{12}\\)$").match(req.file_name).hasMatch()) << req.file_name.toStdString();
  EXPECT_EQ(req.default_ext, "xlsx");
  EXPECT_EQ(req.filter, "*.xlsx *.XLSX");
  EXPECT_EQ(req.folder, dir.path() + "/before");
  EXPECT_EQ(xls_path, dir.path() + "/before") << "cancelled: nothing changes";
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  // Saving into a folder that does not exist fails. No message box follows, so asked() grows only
  // by the dialog itself.
  seam_->answer_save(dir.filePath("missing/h.xlsx"));
  w.Command3->click();
  EXPECT_EQ(seam_->asked().size(), 2u) << "a failed save shows nothing";
  EXPECT_EQ(xls_path, dir.path() + "/before");

  const QString path = dir.filePath("h.xlsx");
  seam_->answer_save(path);
  w.Command3->click();
  // Entry 2 is the third dialog and entry 3 is the success box. A fifth entry would mean an extra
  // box was shown.
  ASSERT_EQ(seam_->asked().size(), 4u);
  EXPECT_EQ(seam_->asked()[3].text, "导出谐波数据成功！");
  EXPECT_EQ(xls_path, dir.path()) << "the folder, without a trailing separator";
  ASSERT_TRUE(QFile::exists(path));

  QString why;
  const auto sheet = openpyxl_sheet(path, why);
  if (!sheet && why == "skip") GTEST_SKIP() << "/usr/bin/python3 has no openpyxl";
  ASSERT_TRUE(sheet) << why.toStdString();
  EXPECT_EQ(sheet->value("name").toString(), "谐波、波形");
  const QJsonObject cells = sheet->value("cells").toObject();
  EXPECT_EQ(cells.value("2,1").toString(), "电压谐波");
  EXPECT_EQ(cells.value("3,2").toString(), "01:100.00");
  // A cell holding a plain number is exported as a number, and openpyxl reads it back as a float.
  // Cells with a prefix such as "01:" stay text.
  EXPECT_DOUBLE_EQ(cells.value("2,5").toDouble(), 230.36);
  EXPECT_EQ(cells.value("356,5").toString(), "1000:   ");
}

}  // namespace
