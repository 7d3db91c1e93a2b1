/*
 * Adapts the shared harmonics window to three phases, one sheet each. The constructor centres both
 * title labels, restyles Command4 and shows the progress bar. call_xb fills a sheet from a
 * harmonics fetch followed by a wave fetch. re_chart retitles and recolours for the active sheet,
 * reloads both charts from that sheet's cells, and only then runs the base redraw.
 */
#include "models/tessra/frm_xb_tessra.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "models/tessra/xb_format_tessra.h"
#include "widgets/chart/pego.h"
#include "widgets/draw/geometry.h"
#include "widgets/grid/f1book.h"

namespace meter {

namespace {

constexpr uint32_t kYellow = 0x0000FFFF;  // 0x00BBGGRR
constexpr int kDotted = 12;

// The title and its white copy keep one width, wide enough for every phase's title, and centre
// their text on it.
void centre_titles(const std::array<QLabel*, 2>& labels, const std::array<QPoint, 2>& at) {
  QLabel& probe = *labels[0];
  const QString design = probe.text();
  // The widest text is measured on one label: the design text and the three phase titles, after
  // which the design text is put back.
  int w = probe.sizeHint().width();
  for (int s = 1; s <= 3; ++s) {
    probe.setText(xb_phase_title(s));
    w = std::max(w, probe.sizeHint().width());
  }
  probe.setText(design);
  const int h = probe.height();
  for (size_t i = 0; i < labels.size(); ++i) {
    labels[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // place works in twips, so the pixel size from sizeHint is scaled by kTwipsPerPixel.
    place(labels[i], at[i].x(), at[i].y(), w * kTwipsPerPixel, h * kTwipsPerPixel);
  }
}

}  // namespace

frm_xb_tessra::frm_xb_tessra(const Model& model) : frm_xb(model) {
  centre_titles(Label2, {QPoint(1770, 150), QPoint(1800, 120)});
  place(Command4, 6270, 630, 915, 375);
  QPalette pal = Command4->palette();
  pal.setColor(QPalette::Button, palette().color(QPalette::Window));
  Command4->setPalette(pal);
  // Shown from the start; the end of the first fetch hides it.
  PBar1->show();
}

void frm_xb_tessra::chart_init() {
  frm_xb::chart_init();
  // Series 1 of the wave chart is drawn dotted in yellow, unlike series 0.
  VtChart1[0]->setSeriesColor(1, kYellow);
  VtChart1[0]->setSeriesLineStyle(1, kDotted);
}

void frm_xb_tessra::re_chart() {
  const int s = F1Book1->ActiveSheet();
  for (QLabel* l : Label2) l->setText(xb_phase_title(s));
  // For sheets outside 1 to 3 the series keep their earlier colours.
  if (const auto color = xb_phase_color(s))
    for (Pego* chart : VtChart1)
      for (int series : {0, 1}) chart->setSeriesColor(series, *color);
  // The points come from the sheet's cell texts, so a sheet filled earlier can be redrawn without
  // fetching again.
  const XbChartPoints points =
      xb_sheet_points(xb(), [this](int row, int col) { return F1Book1->CellText(row, col); });
  for (const XbPoint& p : points.wave) VtChart1[0]->setPointValue(p.series, p.point, float(p.value));
  for (const XbPoint& p : points.bars) VtChart1[1]->setPointValue(p.series, p.point, float(p.value));
  // The base redraw runs last, after every point has been set.
  frm_xb::re_chart();
}

bool frm_xb_tessra::call_xb(int sheet) {
  // && short-circuits: when the harmonics fetch fails, the wave fetch for that sheet is never
  // made.
  return fetch_harmonics(sheet, nullptr, false) && fetch_wave(sheet, nullptr);
}

}  // namespace meter
