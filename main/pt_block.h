#pragma once
// The live-value block `pt_block` of the shared main window, and the texts a block's values
// give in the readings grid and the log.
#include <QString>
#include <vector>

#include "core/main_info.h"

namespace meter {

// 54 registers from 0100 hex as 27 singles, 26 of them shown; trend curves "电压" and "电流".
extern const LiveBlock kPtBlocks[1];
extern const TrendSeries kPtSeries[2];

struct LiveTexts {
  std::vector<QString> cells;  // text of value k's readings cell, in layout order
  std::vector<QString> log;    // log columns 2 onwards
};

LiveTexts pt_texts(const LiveLayout& layout, const std::vector<double>& values);

}  // namespace meter
