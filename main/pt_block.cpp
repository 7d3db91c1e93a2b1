/*
 * Describes the single live block read from register 0x100 and the two trend curves taken from its
 * first two values. Turns a block's values into the texts of its readings cells and its log
 * columns.
 */
#include "main/pt_block.h"

#include <algorithm>

#include "core/format.h"

namespace meter {

namespace {

constexpr const char* f2 = "######0.00";
constexpr const char* f5 = "######0.00000";

// Grid places and display patterns of values 0 to 25 in value order; any value beyond the 26th
// entry gets neither a cell nor a log text.
constexpr LiveCell kCells[] = {
    {2, 3, f2}, {2, 5, f5}, {2, 7, f2}, {2, 9, f2}, {3, 3, f2}, {3, 5, f5}, {3, 7, f2},
    {5, 3, f2}, {6, 3, f2}, {5, 5, f2}, {6, 5, f2}, {5, 7, f2}, {6, 7, f2}, {5, 9, f2},
    {6, 9, f2}, {11, 3, f2}, {12, 3, f2}, {11, 5, f2}, {12, 5, f2}, {8, 9, f2},
    {8, 3, f2}, {8, 5, f2}, {8, 7, f2}, {9, 3, f2}, {9, 5, f2}, {9, 7, f2}};

constexpr LiveLayout kLayout{.cells = kCells, .log_as_displayed = 7, .log_pattern = f2};

}  // namespace

const LiveBlock kPtBlocks[1] = {{.first_register = 0x100, .registers = 54, .layout = &kLayout, .sheet = 1}};

const TrendSeries kPtSeries[2] = {
    {.block = 0, .value = 0, .label = "电压", .color = 0x0000FF, .line_style = 9},
    {.block = 0, .value = 1, .label = "电流", .color = 0xFF0000, .line_style = 9},
};

LiveTexts pt_texts(const LiveLayout& layout, const std::vector<double>& values) {
  LiveTexts out;
  const size_t shown = std::min(layout.cells.size(), values.size());
  for (size_t k = 0; k < shown; ++k) out.cells.push_back(fmt(values[k], layout.cells[k].pattern));
  // The first log_as_displayed log columns reuse the cell text. With 7, values 7 onward are
  // formatted again with log_pattern, whatever pattern their cell used.
  for (size_t k = 0; k < shown; ++k)
    out.log.push_back(int(k) < layout.log_as_displayed ? out.cells[k] : fmt(values[k], layout.log_pattern));
  return out;
}

}  // namespace meter
