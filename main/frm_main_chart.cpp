// Set-up of the main window's trend chart: voltage and current, 2000 points each.
#include "main/frm_main.h"
#include "widgets/chart/pego.h"

namespace meter {

void frm_main::chart_init() {
  Pego& c = *Pego1;
  c.setProperty(3, true);
  c.setProperty(251, true);
  c.setSeriesCount(2);
  c.setPointCount(2000);
  c.setVisiblePoints(200);
  c.setProperty(58, 1);
  c.setPlotStyle(0);
  for (int i = 0; i <= 4; ++i) {
    c.setPointValue(i, 0, 0);
    c.setPointValue(i, 1, 0);
  }
  c.setProperty(12, QString());
  c.setProperty(101, QStringLiteral("000.000"));
  c.setProperty(100, QStringLiteral("00:00:00"));
  c.setProperty(52, true);
  c.setProperty(86, true);
  c.setProperty(80, false);
  c.setProperty(217, false);
  c.setProperty(15, 1);
  c.setPointLabel(199, QString());
  c.setSeriesLabel(0, QStringLiteral("电压"));
  c.setSeriesLabel(1, QStringLiteral("电流"));
  c.setSeriesColor(0, 0x0000FF);  // red, 0x00BBGGRR
  c.setSeriesColor(1, 0xFF0000);  // blue
  c.setProperty(72, 1);
  c.setSeriesLineStyle(0, 9);
  c.setSeriesLineStyle(1, 9);
  c.setProperty(531, 1);
  c.setProperty(234, 1);
  c.setProperty(385, true);
  c.setProperty(54, 0);
  c.setProperty(533, 8);
  c.setProperty(35, QString());
  c.setProperty(532, true);
  if (model_.chart_prop21) c.setProperty(21, 2);
  c.setProperty(369, 1);
  // No margins is how this chart draws anyway, so the set-up goes on to the view settings.
  c.setProperty(239, 10);
  c.setProperty(400, 20);
  c.setProperty(401, 20);
  c.ChartAction(19);
  c.setVisiblePoints(visible_points());
  c.setPointerPoint(sel_point);
}

}  // namespace meter
