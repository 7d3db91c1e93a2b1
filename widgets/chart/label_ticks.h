#pragma once
// Which X positions of a chart carry a point label: whole positions at multiples of a 1-2-5 step,
// so the labels stay apart however many points are in view.
#include <vector>

namespace meter {

// Whole positions in [lo, hi] at a step of at least 1, about max_labels of them (one more at most).
std::vector<int> label_positions(double lo, double hi, int max_labels);

}  // namespace meter
