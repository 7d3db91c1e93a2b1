/*
 * Describes tessra's harmonics for each phase: the harmonic and wave base registers of phases A, B
 * and C with their titles, the chart title and colour for sheets 1 to 3, and how both charts'
 * points are taken from a sheet. xb_sheet_points reads cells at the positions given by
 * xb_sample_cell and xb_harmonic_cell and keeps the value part of each cell's text.
 */
#include "models/tessra/xb_format_tessra.h"

namespace meter {

namespace {

XbPhase phase(char letter, int32_t xb_base, int32_t wave_base) {
  // For 'A' the titles are "A相谐波、波形", "A相电压谐波" and "A相电流谐波".
  const QString p = QString(QChar(letter)) + QStringLiteral("相");
  return {xb_base, wave_base, p + QStringLiteral("谐波、波形"), p + QStringLiteral("电压谐波"),
          p + QStringLiteral("电流谐波")};
}

}  // namespace

const XbModel& xb_tessra() {
  static const XbModel m{
      .phases = {phase('A', 768, 1536), phase('B', 1024, 3584), phase('C', 1280, 5632)},
      .samples = 1000,
      .block = 100,
      .progress = {.values = 5, .volt = 3, .curr = 4, .block = 1},
      .thd_colon = QStringLiteral("："),
  };
  return m;
}

// Sheet 1 gives 'A', 2 gives 'B' and 3 gives 'C'; sheets are numbered from 1.
QString xb_phase_title(int s) { return QChar(64 + s) + QStringLiteral("相50次谐波数据"); }

std::optional<uint32_t> xb_phase_color(int s) {
  static const uint32_t colors[3] = {0x0000C8FA, 0x0000FF00, 0x000000FF};
  // Sheet 0 or 4 gets no colour, so the caller keeps the current one.
  if (s < 1 || s > 3) return std::nullopt;
  return colors[s - 1];
}

XbChartPoints xb_sheet_points(const XbModel& m, const std::function<QString(int, int)>& cell) {
  XbChartPoints out;
  // Sample n becomes point n − 1 of series c; 1000 samples give 2000 wave points.
  for (int n = 1; n <= m.samples; ++n)
    for (int c = 0; c < 2; ++c) {
      const CellPos pos = xb_sample_cell(c, n);
      out.wave.push_back({c, n - 1, xb_value_part(cell(pos.row, pos.col))});
    }
  // Harmonic order k becomes point k − 1 of series c, two points per order.
  for (int k = 1; k <= kHarmonicOrders; ++k)
    for (int c = 0; c < 2; ++c) {
      const CellPos pos = xb_harmonic_cell(c, k);
      out.bars.push_back({c, k - 1, xb_value_part(cell(pos.row, pos.col))});
    }
  return out;
}

}  // namespace meter
