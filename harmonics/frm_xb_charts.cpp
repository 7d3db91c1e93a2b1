// The two charts' set-up and redraw, the waveform's axis layout, the zoom reset and the grid's
// pointer handlers.
#include <QChart>
#include <QRadioButton>

#include "harmonics/frm_xb.h"
#include "harmonics/xb_format.h"
#include "widgets/chart/pego.h"
#include "widgets/grid/f1book.h"

namespace meter {

namespace {

// In 0x00BBGGRR order, 0x0000FFFF is full red and green, which is yellow.
constexpr uint32_t kYellow = 0x0000FFFF;  // 0x00BBGGRR
constexpr uint32_t kGreen = 0x0000FF00;
constexpr int kSolid = 9;
constexpr int kBars = 1;  // `PlotStyle` of the selected axis
constexpr int kRebuild = 0, kUnzoom = 19;

}  // namespace

void frm_xb::chart_init() {
  // Appearance, the window's own choice: yellow and green traces want a dark ground.
  for (Pego* chart : VtChart1) chart->chart()->setTheme(QChart::ChartThemeDark);
  // All points of all three series, the spare included, start at 0, so the charts show flat traces
  // before any fetch.
  for (Pego* chart : VtChart1)
    for (int s = 0; s < chart->SeriesCount(); ++s)
      for (int p = 0; p < chart->PointCount(); ++p) chart->setPointValue(s, p, 0);

  Pego& wave = *VtChart1[0];
  wave.setSeriesLabel(0, QStringLiteral("电压"));
  wave.setSeriesLabel(1, QStringLiteral("电流"));
  wave.setAxisSeriesCount(0, 1);
  wave.setAxisSeriesCount(1, 1);
  // Axis calls act on the selected axis, so each axis is selected before its title is cleared.
  for (int axis : {0, 1}) {
    wave.setAxisSelect(axis);
    wave.setAxisTitle(QString());
  }
  wave.setSeriesColor(0, kYellow);
  wave.setSeriesColor(1, kGreen);
  wave.setSeriesLineStyle(0, kSolid);
  wave.setSeriesLineStyle(1, kSolid);
  // Leaves axis 0 selected once the per-axis settings are done.
  wave.setAxisSelect(0);

  Pego& bars = *VtChart1[1];
  bars.setSeriesLabel(0, QStringLiteral("电压"));
  bars.setSeriesLabel(1, QStringLiteral("电流"));
  bars.setSeriesColor(0, kYellow);
  bars.setSeriesColor(1, kGreen);
  bars.setAxisSeriesCount(0, 1);
  bars.setAxisSeriesCount(1, 1);
  // Each axis gets bar plotting and the colour of the series it carries.
  for (const auto& [axis, color] : {std::pair{0, kYellow}, std::pair{1, kGreen}}) {
    bars.setAxisSelect(axis);
    bars.setAxisTitle(QString());
    bars.setPlotStyle(kBars);
    bars.setAxisColor(color);
  }
  bars.setAxisSelect(0);

  // The spare third series holds points but is not drawn.
  for (Pego* chart : VtChart1) {
    chart->setShownSeries(0, 0);
    chart->setShownSeries(1, 1);
  }

  // The labels go to sheet 1 only.
  for (const CellWrite& c : xb_index_labels(xb())) F1Book1->setSheetCellText(1, c.row, c.col, c.text);
}

void frm_xb::re_chart() {
  for (Pego* chart : VtChart1) {
    chart->ChartAction(kRebuild);
    chart->ChartAction(kUnzoom);
  }
}

void frm_xb::Option1_Click(int) {
  Pego& wave = *VtChart1[0];
  // Option one gives each axis one series; option two puts two series on axis 0.
  if (Option1[0]->isChecked()) {
    wave.setAxisSeriesCount(0, 1);
    wave.setAxisSeriesCount(1, 1);
  } else {
    wave.setAxisSeriesCount(0, 2);
  }
  wave.ChartAction(kRebuild);
}

void frm_xb::Command4_Click() {
  for (Pego* chart : VtChart1) chart->ChartAction(kUnzoom);
}

void frm_xb::F1Book1_MouseMove() { F1Book1->setFocus(); }

// Clicks that stay on the same sheet skip the redraw; the sheet is stored so that the next press
// compares against it.
void frm_xb::F1Book1_MouseDown() {
  const int sheet = F1Book1->ActiveSheet();
  if (sheet == book_last) return;
  book_last = uint8_t(sheet);
  re_chart();
}

}  // namespace meter
