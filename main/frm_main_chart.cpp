// Set-up of the main window's trend chart: the model's curves, each keeping its newest points.
#include <QLineEdit>

#include "main/frm_main.h"
#include "widgets/chart/pego.h"

namespace meter {

void frm_main::chart_init() {
  const TrendInfo& trend = info().trend;
  const int n = int(trend.series.size());
  Pego& c = *Pego1;
  c.setSeriesCount(n);
  c.setPointCount(trend.points);
  c.setVisiblePoints(trend.visible_points);
  c.setPlotStyle(0);
  for (int s = 0; s < n; ++s) {
    c.setPointValue(s, 0, 0);
    c.setPointValue(s, 1, 0);
  }
  c.setPointLabel(199, QString());
  for (int s = 0; s < n; ++s) {
    c.setSeriesLabel(s, QString::fromUtf8(trend.series[s].label));
    c.setSeriesColor(s, trend.series[s].color);
    c.setSeriesLineStyle(s, trend.series[s].line_style);
  }
  if (!Text1) return;
  c.ChartAction(19);
  c.setVisiblePoints(visible_points());
  c.setPointerPoint(sel_point);
}

}  // namespace meter
