#pragma once
// The live-value block `pt_block`: where each value goes in the readings grid and the log.
#include <QString>
#include <vector>

namespace meter {

struct LiveCell {
  int row;
  int col;
  const char* pattern;
};

struct LiveLayout {
  int first_register;          // 0100 hex
  int registers;               // 54 (27 singles) or 52 (26)
  std::vector<LiveCell> cells; // value i -> readings cell; values beyond are not shown
};

// velmar and korvin: one block of 27 singles, 26 shown.
const LiveLayout& pt_layout_single();

struct LiveTexts {
  std::vector<QString> cells;  // text of value i's readings cell, in layout order
  std::vector<QString> log;    // log columns 2 .. 27
  float u = 0;                 // trend point from the displayed voltage and current texts
  float i = 0;
};

// Values 0..6 enter the log as displayed; 7 onwards anew as "######0.00".
LiveTexts pt_texts(const LiveLayout& layout, const std::vector<double>& values);

}  // namespace meter
