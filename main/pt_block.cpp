#include "main/pt_block.h"

#include "core/format.h"

namespace meter {

namespace {
constexpr const char* f2 = "######0.00";
constexpr const char* f5 = "######0.00000";
constexpr int log_as_displayed = 7;
}  // namespace

const LiveLayout& pt_layout_single() {
  static const LiveLayout layout{0x100, 54, {
      {2, 3, f2}, {2, 5, f5}, {2, 7, f2}, {2, 9, f2}, {3, 3, f2}, {3, 5, f5}, {3, 7, f2},
      {5, 3, f2}, {6, 3, f2}, {5, 5, f2}, {6, 5, f2}, {5, 7, f2}, {6, 7, f2}, {5, 9, f2},
      {6, 9, f2}, {11, 3, f2}, {12, 3, f2}, {11, 5, f2}, {12, 5, f2}, {8, 9, f2},
      {8, 3, f2}, {8, 5, f2}, {8, 7, f2}, {9, 3, f2}, {9, 5, f2}, {9, 7, f2}}};
  return layout;
}

LiveTexts pt_texts(const LiveLayout& layout, const std::vector<double>& values) {
  LiveTexts out;
  const size_t shown = std::min(layout.cells.size(), values.size());
  for (size_t k = 0; k < shown; ++k) out.cells.push_back(fmt(values[k], layout.cells[k].pattern));
  for (size_t k = 0; k < shown; ++k)
    out.log.push_back(int(k) < log_as_displayed ? out.cells[k] : fmt(values[k], f2));
  // NaN and infinities display as words, which read back as 0.
  if (shown > 0) out.u = float(lead_num(out.cells[0]));
  if (shown > 1) out.i = float(lead_num(out.cells[1]));
  return out;
}

}  // namespace meter
