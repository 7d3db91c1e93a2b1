// The record list, the detail panel and the record chart: set-up, redraw, curve boxes, the
// panel copy and the pointer readout.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <cmath>

#include "core/format.h"
#include "records/frm_data.h"
#include "records/rec_fetch_texts.h"
#include "records/rec_view.h"
#include "widgets/chart/pego.h"
#include "widgets/dialogs/msg_seam.h"
#include "widgets/grid/f1book.h"

namespace meter {

namespace {

constexpr int kRebuild = 0, kUnzoom = 19;
constexpr int kPointLabel = 14;

}  // namespace

// Sets points 0 to 2 of series 0 to zero, then gives each series of the model its colour and line
// style.
void frm_data::chart_init() {
  Pego& c = *Pego1;
  for (int p = 0; p < 3; ++p) c.setPointValue(0, p, 0);
  const std::vector<RecSeries>& series = rec().chart.series;
  for (int s = 0; s < int(series.size()); ++s) {
    c.setSeriesColor(s, series[s].color);
    c.setSeriesLineStyle(s, series[s].style);
  }
  c.RedrawChart();  // the chart's picture changes only on a rebuild
}

// Rebuilds the shown-series list from the ticked Check2 boxes, in box order. With boxes 0 and 2
// ticked, slot 0 shows series 0 and slot 1 shows series 2. When no box is ticked, the fallback box
// is ticked again and shown alone, and a message asks for at least one curve.
void frm_data::shown_from_boxes(int fallback) {
  Pego1->setShownSeries(-1, 0);
  int shown = 0;
  for (int i = 0; i < int(Check2.size()); ++i)
    if (Check2[i]->isChecked()) Pego1->setShownSeries(shown++, i);
  if (shown > 0) return;
  Pego1->setShownSeries(0, fallback);
  Check2[fallback]->setChecked(true);
  msg_ok(this, rec_text::one_curve);
}

void frm_data::Check2_Click(int index) {
  // The clicked box is the fallback, so unticking the only ticked box ticks it again.
  shown_from_boxes(index);
  Pego1->RedrawChart();
}

// One rebuild at the end: the boxes' list and the new points are drawn together.
void frm_data::re_chart() {
  QCoreApplication::processEvents();
  // Box 0 is the fallback here, since a rebuild has no clicked box.
  shown_from_boxes(0);
  const RecModel& m = rec();
  // There is one point a record: the list's row count divided by the model's rows per record. Each
  // value is the leading number of its list cell, and each label is the point's 1-based number.
  const int32_t n = rec_points(m, F1Book1->RowCount());
  Pego1->setPointCount(n);
  const int series = int(m.chart.series.size());
  for (int32_t i = 0; i < n; ++i) {
    for (int s = 0; s < series; ++s) {
      const CellPos at = rec_point_cell(m, s, i);
      Pego1->setPointValue(s, i, float(lead_num(F1Book1->CellText(at.row, at.col))));
    }
    Pego1->setPointLabel(i, QString::number(i + 1));
  }
  // kRebuild is applied only after every point and label is set, so the chart is drawn once from
  // the full data.
  Pego1->ChartAction(kRebuild);
  QCoreApplication::processEvents();
}

void frm_data::F1Book1_Click(int32_t row, int32_t /*col*/) {
  const auto list = [this, row](int col) { return F1Book1->CellText(row, col); };
  for (const CellWrite& w : rec_panel_texts(rec(), list)) F1Book2->setCellText(w.row, w.col, w.text);
}

// Maps the last pointer position to graph X. An X from 1 to bound picks point floor(X) - 1, so X =
// 3.7 gives point 2, labelled "3". Outside that range the readouts are cleared and -1 is returned.
// The negated test also rejects an X that is not a number.
int32_t frm_data::readout(int bound) {
  const QPoint at = Pego1->LastPointerPos();
  double gx = 0, gy = 0;
  Pego1->PixelToGraph(0, at.x(), at.y(), gx, gy);
  const int series = int(rec().chart.series.size());
  if (!(gx >= 1 && gx <= bound)) {
    for (int i = 0; i < series; ++i) Label3[i]->clear();
    return -1;
  }
  const auto p = int32_t(std::floor(gx)) - 1;
  for (int i = 0; i < series; ++i) Label3[i]->setText(fmt(Pego1->PointValue(i, p), QStringLiteral("#####0.00")));
  // kPointLabel is the Label3 entry past the series readouts, and it gets the point's label.
  Label3[kPointLabel]->setText(Pego1->PointLabel(p));
  return p;
}

void frm_data::Pego1_MouseMove() { readout(rec().chart.move_bound); }

// A click on the first point selects no row.
void frm_data::Pego1_Click() {
  const int32_t p = readout(rec().chart.click_bound);
  // A p of 0 or less, or a point without a label, leaves the list selection as it is.
  if (p <= 0 || Pego1->PointLabel(p).isEmpty()) return;
  F1Book1->SelectCell(rec_click_row(rec(), p), 1);
  F1Book1->ShowSelectedCell();
}

void frm_data::Command4_Click() { Pego1->ChartAction(kUnzoom); }

}  // namespace meter
