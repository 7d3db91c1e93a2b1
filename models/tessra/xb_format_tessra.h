#pragma once
// tessra's harmonics per phase: the bases of phases A, B and C, and the redraw that refills
// both charts from the sheet in front.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "harmonics/xb_format.h"
#include "harmonics/xb_model.h"

namespace meter {

const XbModel& xb_tessra();

// Title of the charts for sheet s: the letter 64 + s and "相50次谐波数据".
QString xb_phase_title(int s);
// Series colour (0x00BBGGRR) of sheet s; nothing beyond sheets 1 to 3, the colours stay.
std::optional<uint32_t> xb_phase_color(int s);

struct XbChartPoints {
  std::vector<XbPoint> wave;  // series 0 voltage, 1 current, one point a sample
  std::vector<XbPoint> bars;  // one point a harmonic order
};
// The points of both charts from a sheet's cells, `cell(row, col)` giving their texts.
XbChartPoints xb_sheet_points(const XbModel& m, const std::function<QString(int, int)>& cell);

}  // namespace meter
