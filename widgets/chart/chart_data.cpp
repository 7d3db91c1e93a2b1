/*
 * Keeps each chart series as a fixed-length ring of floats, plus one ring of point labels, each
 * ring with its own head index, so appending overwrites the oldest slot without moving data.
 * Access by point goes through slot with the head of that ring. set_point_count rebuilds every
 * ring in point order and resets both heads. The shown-series list, the per-axis series counts and
 * the visible window are kept alongside, with list and axis indices capped at kMaxEntries.
 */
#include "widgets/chart/chart_data.h"

#include <algorithm>

namespace meter {

namespace {
// Bound for list and axis indices, so a wild index cannot allocate without end.
constexpr int kMaxEntries = 4096;
}  // namespace

// Style code 5 gives dashed, 12 gives dotted, and every other code gives solid.
LineStyle line_style(int code) {
  switch (code) {
    case 5:
      return LineStyle::dashed;
    case 12:
      return LineStyle::dotted;
    default:
      return LineStyle::solid;
  }
}

void ChartData::set_series_count(int count) {
  // A negative count gives 0. A ring whose length differs from points_ is refilled with zeros; a
  // ring of the right length keeps its values.
  values_.resize(std::max(count, 0));
  for (auto& v : values_) {
    if (static_cast<int>(v.size()) != points_) v.assign(points_, 0.0f);
  }
}

void ChartData::set_point_count(int count) {
  count = std::max(count, 0);
  // Keeps the first min(count, points_) points in point order; growing adds zeros at the end.
  const int keep = std::min(count, points_);
  for (auto& ring : values_) {
    std::vector<float> v(count, 0.0f);
    for (int p = 0; p < keep; ++p) v[p] = ring[slot(p, value_head_)];
    ring.swap(v);
  }
  std::vector<QString> l(count);
  for (int p = 0; p < keep; ++p) l[p] = labels_[slot(p, label_head_)];
  labels_.swap(l);
  points_ = count;
  // Both heads go back to 0 because the rings were just rebuilt in point order.
  value_head_ = 0;
  label_head_ = 0;
}

float ChartData::value(int series, int point) const {
  // Reading a series or point out of range gives 0.
  if (series < 0 || series >= series_count() || point < 0 || point >= points_) return 0.0f;
  return values_[series][slot(point, value_head_)];
}

void ChartData::set_value(int series, int point, float v) {
  if (series < 0 || series >= series_count() || point < 0 || point >= points_) return;
  values_[series][slot(point, value_head_)] = v;
}

QString ChartData::label(int point) const {
  if (point < 0 || point >= points_) return {};
  return labels_[slot(point, label_head_)];
}

void ChartData::set_label(int point, const QString& text) {
  if (point < 0 || point >= points_) return;
  labels_[slot(point, label_head_)] = text;
}

void ChartData::append_values(const float* values, int count) {
  if (points_ == 0) return;
  // The oldest slot becomes the newest point.
  const int newest = value_head_;
  // Series without a given value (s ≥ count) get 0.
  for (int s = 0; s < series_count(); ++s) values_[s][newest] = s < count ? values[s] : 0.0f;
  // With points_ = 3 and head 2, the head wraps to 0.
  value_head_ = (value_head_ + 1) % points_;
}

void ChartData::append_label(const QString& text) {
  if (points_ == 0) return;
  labels_[label_head_] = text;
  label_head_ = (label_head_ + 1) % points_;
}

void ChartData::set_shown(int k, int series) {
  // k = −1 with series 0 clears the list; k = −1 with any other series does nothing.
  if (k == -1) {
    if (series == 0) shown_.clear();
    return;
  }
  if (k < 0 || k >= kMaxEntries) return;
  // Gaps left by growing hold −1, which drawn_series skips.
  if (k >= static_cast<int>(shown_.size())) shown_.resize(k + 1, -1);
  shown_[k] = series;
}

std::vector<int> ChartData::drawn_series(const std::function<bool(int)>& labelled) const {
  std::vector<int> out;
  // With no list, every series that the labelled callback accepts is drawn, in series order.
  if (shown_.empty()) {
    for (int s = 0; s < series_count(); ++s)
      if (labelled(s)) out.push_back(s);
    return out;
  }
  for (int s : shown_) {
    // Out-of-range entries and repeats are dropped, and the first occurrence keeps its place.
    if (s >= 0 && s < series_count() && std::find(out.begin(), out.end(), s) == out.end())
      out.push_back(s);
  }
  return out;
}

void ChartData::set_axis_series_count(int axis, int count) {
  if (axis < 0 || axis >= kMaxEntries) return;
  if (axis >= static_cast<int>(axis_counts_.size())) axis_counts_.resize(axis + 1, 0);
  axis_counts_[axis] = std::max(count, 0);
}

// Axes own consecutive series by their counts, skipping axes with a count of 0. With counts {2, 0,
// 3}, series 0–1 go to axis 0, series 2–4 to axis 2, and 5 or more to the last counted axis, 2;
// with no counts the result is 0.
int ChartData::axis_of(int series) const {
  int first = 0;
  int last = 0;
  for (int a = 0; a < static_cast<int>(axis_counts_.size()); ++a) {
    if (axis_counts_[a] == 0) continue;
    if (series < first + axis_counts_[a]) return a;
    first += axis_counts_[a];
    last = a;
  }
  return last;
}

void ChartData::set_visible_points(int count) { visible_ = std::max(count, 0); }

PointWindow ChartData::window() const {
  // A visible count of 0 means all points. With 100 points and 30 visible: first 70, cells 30,
  // drawn 30. With 150 visible: first 0, cells 150, drawn 100.
  const int cells = visible_ == 0 ? points_ : visible_;
  const int first = std::max(points_ - cells, 0);
  return {first, cells, std::min(cells, points_ - first)};
}

}  // namespace meter
