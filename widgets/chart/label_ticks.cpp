/*
 * Picks a 1-2-5 step by trying decades upward until span / step fits max_labels, then lists the
 * step's multiples within [lo, hi].
 */
#include "widgets/chart/label_ticks.h"

#include <algorithm>
#include <cmath>

namespace meter {

std::vector<int> label_positions(double lo, double hi, int max_labels) {
  std::vector<int> out;
  if (!(hi >= lo) || !std::isfinite(lo) || !std::isfinite(hi)) return out;
  max_labels = std::max(max_labels, 1);
  const double span = std::max(hi - lo, 1.0);
  double step = 1;
  for (double decade = 1;; decade *= 10) {
    const double candidates[] = {decade, 2 * decade, 5 * decade};
    const double* fit = std::find_if(std::begin(candidates), std::end(candidates),
                                     [&](double c) { return span / c <= max_labels; });
    if (fit != std::end(candidates)) {
      step = *fit;
      break;
    }
  }
  // E.g. lo 3.2, hi 47, max_labels 5: span 43.8 is too many steps of 1, 2 or 5, step 10 fits,
  // giving 10, 20, 30, 40.
  for (double x = std::ceil(lo / step) * step; x <= hi; x += step) out.push_back(static_cast<int>(x));
  return out;
}

}  // namespace meter
