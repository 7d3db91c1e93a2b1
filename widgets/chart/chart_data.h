#pragma once
// What a chart holds apart from its look: a value per series and point, one label per point, the
// drawn-series list, the axis groups and which points are in view. No widgets, no Qt Charts.
#include <QString>
#include <functional>
#include <vector>

namespace meter {

enum class LineStyle { solid, dashed, dotted };
// 0 and 9 solid, 5 dashed, 12 dotted; any other code solid.
LineStyle line_style(int code);

// The X axis in view: point cells first .. first + count - 1, of which the first `held` are points
// the chart holds; cells beyond the point count stay empty.
struct PointWindow {
  int first = 0;
  int count = 0;
  int held = 0;
};

class ChartData {
 public:
  int series_count() const { return static_cast<int>(values_.size()); }
  void set_series_count(int count);
  int point_count() const { return points_; }
  // Keeps the values and labels of the points that remain; new points are 0 with empty labels.
  void set_point_count(int count);

  // Outside the counts a get gives 0 or an empty text and a put is ignored.
  float value(int series, int point) const;
  void set_value(int series, int point, float v);
  QString label(int point) const;
  void set_label(int point, const QString& text);

  // A new newest point: the first point drops out, the count stays. Values and labels are two
  // queues, so a label append followed by a value append gives one point with both.
  void append_values(const float* values, int count);  // series past count get 0
  void append_label(const QString& text);

  // Entry k of the drawn-series list; entry -1 set to 0 empties it.
  void set_shown(int k, int series);
  // The series to draw, in list order, each once. While the list is empty, every series that
  // `labelled` accepts: a series that no window names is one that no window means to show.
  std::vector<int> drawn_series(const std::function<bool(int)>& labelled) const;

  // Consecutive groups: axis 0 takes the first count(0) series, axis 1 the next count(1)...;
  // series past all groups belong to the last axis that has any.
  void set_axis_series_count(int axis, int count);
  int axis_of(int series) const;

  // The newest that many points in view; 0 all of them. More than there are: the X axis still
  // spans that many cells, the points at its start.
  void set_visible_points(int count);
  int visible_points() const { return visible_; }
  PointWindow window() const;

 private:
  int slot(int point, int head) const { return (head + point) % points_; }

  std::vector<std::vector<float>> values_;  // per series, a ring starting at value_head_
  std::vector<QString> labels_;             // a ring starting at label_head_
  int points_ = 0;
  int value_head_ = 0;
  int label_head_ = 0;
  std::vector<int> shown_;
  std::vector<int> axis_counts_;
  int visible_ = 0;
};

}  // namespace meter
