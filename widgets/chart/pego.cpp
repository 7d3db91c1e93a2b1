#include "widgets/chart/pego.h"

#include "widgets/bgr_color.h"
#include "widgets/chart/chart_data.h"
#include "widgets/chart/label_ticks.h"
#include "widgets/chart/pego_view.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetrics>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QSet>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace meter {

namespace {

constexpr int kLinesStyle = 0;
constexpr int kBarsStyle = 1;
constexpr int kRebuild = 0;
constexpr int kUnzoom = 19;
constexpr int kAppendValues = 3276;
constexpr int kAppendLabels = 3277;
// Room a time-of-day label needs on the X axis.
constexpr double kLabelPixels = 70;
// The chart's margins, beyond what a label at the plot's right edge needs.
constexpr int kMargin = 2;
// Pixels the right margin may exceed what the labels need before it shrinks, so that a plot
// narrowed by the margin does not make the labels ask for another margin in turn.
constexpr int kMarginSlack = 8;
// Point p owns the X cell [p + 1, p + 2) and is drawn at its middle.
constexpr double kCellMiddle = 1.5;
// Share of a point's cell that its bars fill together.
constexpr double kBarsWidth = 0.8;
// Bound for per-series and per-axis settings, so a wild index cannot allocate without end.
constexpr int kMaxIndex = 4096;

QColor default_color(int series) {
  static const QColor palette[] = {Qt::red,      Qt::blue,     QColor(0, 160, 0), QColor(200, 120, 0),
                                   Qt::magenta,  Qt::darkCyan, Qt::darkYellow,    Qt::gray};
  return palette[series % (sizeof palette / sizeof palette[0])];
}

Qt::PenStyle pen_style(int code) {
  switch (line_style(code)) {
    case LineStyle::dashed:
      return Qt::DashLine;
    case LineStyle::dotted:
      return Qt::DotLine;
    default:
      return Qt::SolidLine;
  }
}

std::unordered_map<intptr_t, Pego*>& registry() {
  static std::unordered_map<intptr_t, Pego*> charts;
  return charts;
}

intptr_t next_handle() {
  static intptr_t last = 0;
  return ++last;
}

struct SeriesLook {
  QString label;
  QColor color;  // invalid: the default colour of the series
  int line_code = 0;
};

struct AxisLook {
  int plot_style = kLinesStyle;
  QString title;
  QColor color;  // invalid: the theme's
};

// One drawn series: against which axis, as bars or line, and its bar slot within a point.
struct Drawn {
  int series;
  int axis;
  bool bars;
  int slot;
  bool operator==(const Drawn& o) const {
    return series == o.series && axis == o.axis && bars == o.bars && slot == o.slot;
  }
};

struct Range {
  double lo = 0;
  double hi = 1;
};

template <typename T>
T& grow_to(std::vector<T>& v, int index) {
  if (index >= static_cast<int>(v.size())) v.resize(index + 1);
  return v[index];
}

}  // namespace

class Pego::Impl {
 public:
  explicit Impl(Pego* q);
  ~Impl();

  void rebuild();
  void unzoom();
  void update_labels();
  void keep_room_right();
  QValueAxis* y_axis_in_view(int axis) const;
  SeriesLook& series_look(int series) { return grow_to(series_looks, series); }
  AxisLook& axis_look(int axis) { return grow_to(axis_looks, axis); }
  QAbstractSeries* qt_series(const Drawn& d);

  Pego* q;
  ChartData data;
  std::vector<SeriesLook> series_looks;
  std::vector<AxisLook> axis_looks;
  int axis_selected = 0;
  int pointer_point = 0;
  intptr_t handle = next_handle();
  QPoint last_pos;
  QObject links;  // context of the connections below, so none outlives this object

  QChart* chart;  // owned by the view
  PegoView* view;
  QCategoryAxis* x_axis;  // owned by the chart, always attached
  std::vector<std::unique_ptr<QValueAxis>> y_axes;  // attached while a drawn series uses them
  std::vector<std::unique_ptr<QLineSeries>> lines;
  std::vector<std::unique_ptr<QAreaSeries>> bars;
  std::vector<Drawn> layout;
  bool look_dirty = true;
  bool zoomed = false;
  // The whole view of the last rebuild, to which an unzoom returns.
  Range home_x;
  std::vector<Range> home_y;
  QValueAxis probe;  // rounds a range out to nice numbers away from the axes in view

 private:
  std::vector<Drawn> wanted_layout() const;
  void apply_layout(const std::vector<Drawn>& wanted);
  void apply_looks();
  void hand_points(const PointWindow& w, std::vector<Range>& y);
  void apply_ranges();
};

Pego::Impl::Impl(Pego* owner)
    : q(owner), chart(new QChart), view(new PegoView(chart, owner)), x_axis(new QCategoryAxis) {
  chart->setMargins(QMargins(kMargin, kMargin, kMargin, kMargin));
  chart->setBackgroundRoundness(0);
  chart->legend()->setAlignment(Qt::AlignTop);
  x_axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  chart->addAxis(x_axis, Qt::AlignBottom);
  QObject::connect(x_axis, &QValueAxis::rangeChanged, &links, [this] { update_labels(); });
  QObject::connect(chart, &QChart::plotAreaChanged, &links, [this] {
    update_labels();
    keep_room_right();
  });
  QObject::connect(view, &PegoView::pointerAt, &links,
                   [this](QPoint pos) { last_pos = view->viewport()->mapTo(q, pos); });
  QObject::connect(view, &PegoView::moved, q, &Pego::MouseMove);
  QObject::connect(view, &PegoView::clicked, q, &Pego::Click);
  QObject::connect(view, &PegoView::zoomed, &links, [this] { zoomed = true; });
}

Pego::Impl::~Impl() {
  // The chart must let go of what this object owns before it is deleted.
  for (QAbstractSeries* s : chart->series()) chart->removeSeries(s);
  for (auto& a : y_axes) {
    if (a && chart->axes().contains(a.get())) chart->removeAxis(a.get());
  }
}

std::vector<Drawn> Pego::Impl::wanted_layout() const {
  std::vector<Drawn> out;
  int bar_slots = 0;
  const auto labelled = [this](int s) {
    return s < static_cast<int>(series_looks.size()) && !series_looks[s].label.isEmpty();
  };
  for (int s : data.drawn_series(labelled)) {
    const int axis = data.axis_of(s);
    const bool as_bars = axis < static_cast<int>(axis_looks.size()) && axis_looks[axis].plot_style == kBarsStyle;
    out.push_back({s, axis, as_bars, as_bars ? bar_slots++ : 0});
  }
  return out;
}

QAbstractSeries* Pego::Impl::qt_series(const Drawn& d) {
  if (d.bars) {
    auto& area = grow_to(bars, d.series);
    if (!area) {
      area = std::make_unique<QAreaSeries>();
      area->setUpperSeries(new QLineSeries(area.get()));
      area->setLowerSeries(new QLineSeries(area.get()));
    }
    return area.get();
  }
  auto& line = grow_to(lines, d.series);
  if (!line) line = std::make_unique<QLineSeries>();
  return line.get();
}

void Pego::Impl::apply_layout(const std::vector<Drawn>& wanted) {
  for (QAbstractSeries* s : chart->series()) chart->removeSeries(s);
  for (int a = 0; a < static_cast<int>(y_axes.size()); ++a) {
    QValueAxis* axis = y_axes[a].get();
    const bool needed = std::any_of(wanted.begin(), wanted.end(), [a](const Drawn& d) { return d.axis == a; });
    if (axis && !needed && chart->axes().contains(axis)) chart->removeAxis(axis);
  }
  for (const Drawn& d : wanted) {
    auto& axis = grow_to(y_axes, d.axis);
    if (!axis) axis = std::make_unique<QValueAxis>();
    if (!chart->axes().contains(axis.get())) chart->addAxis(axis.get(), d.axis % 2 ? Qt::AlignRight : Qt::AlignLeft);
    QAbstractSeries* s = qt_series(d);
    chart->addSeries(s);
    s->attachAxis(x_axis);
    s->attachAxis(axis.get());
  }
  layout = wanted;
  look_dirty = true;
}

void Pego::Impl::apply_looks() {
  bool named = false;
  for (const Drawn& d : layout) {
    const SeriesLook look = d.series < static_cast<int>(series_looks.size()) ? series_looks[d.series] : SeriesLook{};
    const QColor color = look.color.isValid() ? look.color : default_color(d.series);
    named = named || !look.label.isEmpty();
    if (d.bars) {
      QAreaSeries* area = bars[d.series].get();
      area->setName(look.label);
      area->setPen(Qt::NoPen);
      area->setBrush(color);
    } else {
      QLineSeries* line = lines[d.series].get();
      line->setName(look.label);
      QPen pen(color, 1.5, pen_style(look.line_code));
      line->setPen(pen);
    }
    // A series drawn without a label has nothing to say in the legend.
    for (QLegendMarker* m : chart->legend()->markers(qt_series(d))) m->setVisible(!look.label.isEmpty());
  }
  chart->legend()->setVisible(named);
  for (int a = 0; a < static_cast<int>(y_axes.size()); ++a) {
    if (!y_axes[a]) continue;
    const AxisLook look = a < static_cast<int>(axis_looks.size()) ? axis_looks[a] : AxisLook{};
    y_axes[a]->setTitleText(look.title);
    if (look.color.isValid()) {
      y_axes[a]->setLinePenColor(look.color);
      y_axes[a]->setLabelsColor(look.color);
      y_axes[a]->setTitleBrush(look.color);
    }
  }
  look_dirty = false;
}

void Pego::Impl::hand_points(const PointWindow& w, std::vector<Range>& y) {
  int bar_slots = 0;
  for (const Drawn& d : layout) bar_slots += d.bars ? 1 : 0;
  const double width = bar_slots ? kBarsWidth / bar_slots : 0;
  std::vector<bool> seen(y.size(), false);
  auto take = [&](int axis, double v) {
    if (!std::isfinite(v)) return;
    y[axis] = seen[axis] ? Range{std::min(y[axis].lo, v), std::max(y[axis].hi, v)} : Range{v, v};
    seen[axis] = true;
  };
  for (const Drawn& d : layout) {
    if (d.bars) take(d.axis, 0);  // bars stand on zero
    QList<QPointF> pts;
    pts.reserve(d.bars ? 4 * w.held : w.held);
    for (int p = w.first; p < w.first + w.held; ++p) {
      const float v = data.value(d.series, p);
      take(d.axis, v);
      if (d.bars) {
        const double left = p + kCellMiddle - kBarsWidth / 2 + d.slot * width;
        pts << QPointF(left, 0) << QPointF(left, v) << QPointF(left + width, v) << QPointF(left + width, 0);
      } else {
        pts << QPointF(p + kCellMiddle, v);
      }
    }
    if (d.bars) {
      QAreaSeries* area = bars[d.series].get();
      area->upperSeries()->replace(pts);
      area->lowerSeries()->replace({QPointF(w.first + 1.0, 0), QPointF(w.first + w.count + 1.0, 0)});
    } else {
      lines[d.series]->replace(pts);
    }
  }
  for (Range& r : y) {
    if (r.hi - r.lo < 1e-30) r = {r.lo - 1, r.hi + 1};
  }
}

void Pego::Impl::apply_ranges() {
  x_axis->setRange(home_x.lo, home_x.hi);
  for (int a = 0; a < static_cast<int>(home_y.size()); ++a) {
    QValueAxis* axis = y_axis_in_view(a);
    if (!axis) continue;
    // Each move of an axis maps its series afresh and lays out its labels, and the data's range
    // moves with nearly every point while its nice numbers seldom do: they are worked out aside,
    // and the axis moves only when they differ from what it shows.
    probe.setTickCount(axis->tickCount());
    probe.setRange(home_y[a].lo, home_y[a].hi);
    probe.applyNiceNumbers();
    if (probe.min() == axis->min() && probe.max() == axis->max() && probe.tickCount() == axis->tickCount())
      continue;
    axis->setRange(probe.min(), probe.max());
    axis->setTickCount(probe.tickCount());
  }
}

void Pego::Impl::rebuild() {
  const std::vector<Drawn> wanted = wanted_layout();
  if (wanted != layout) apply_layout(wanted);
  if (look_dirty) apply_looks();
  const PointWindow w = data.window();
  int axes = 0;
  bool any_bars = false;
  for (const Drawn& d : layout) {
    axes = std::max(axes, d.axis + 1);
    any_bars = any_bars || d.bars;
  }
  std::vector<Range> y(axes);
  hand_points(w, y);
  home_y = y;
  // Bars show whole cells, lines run from the first point to the last.
  if (any_bars || w.count <= 1)
    home_x = {w.first + 1.0, w.first + 1.0 + std::max(w.count, 1)};
  else
    home_x = {w.first + kCellMiddle, w.first + w.count - 1 + kCellMiddle};
  if (!zoomed) apply_ranges();
  update_labels();
}

void Pego::Impl::unzoom() {
  chart->zoomReset();
  zoomed = false;
  apply_ranges();
}

QValueAxis* Pego::Impl::y_axis_in_view(int axis) const {
  if (axis < 0 || axis >= static_cast<int>(y_axes.size()) || !y_axes[axis]) return nullptr;
  return chart->axes().contains(y_axes[axis].get()) ? y_axes[axis].get() : nullptr;
}

void Pego::Impl::update_labels() {
  const double lo = x_axis->min();
  const double hi = x_axis->max();
  const int max_labels = std::max(2, static_cast<int>(chart->plotArea().width() / kLabelPixels));
  QStringList texts;
  QList<double> at;
  QSet<QString> used;
  // Positions here are point numbers from 1 (the cells), each label at its cell's middle.
  for (int n : label_positions(lo - kCellMiddle + 1, hi - kCellMiddle + 1, max_labels)) {
    QString t = data.label(n - 1);
    if (t.isEmpty()) continue;  // a point without label, or a cell beyond the points held
    while (used.contains(t)) t += ' ';  // the axis takes each label text once
    used.insert(t);
    texts << t;
    at << n - 1 + kCellMiddle;
  }
  QStringList old = x_axis->categoriesLabels();
  bool same = old == texts && x_axis->startValue() == lo;
  for (int i = 0; same && i < at.size(); ++i) same = x_axis->endValue(texts[i]) == at[i];
  if (same) return;
  for (const QString& t : old) x_axis->remove(t);
  x_axis->setStartValue(lo);
  for (int i = 0; i < at.size(); ++i) x_axis->append(texts[i], at[i]);
  keep_room_right();
}

// A label stands centred on its point, and the newest point lies on the plot's right edge: the
// right margin keeps room for the part of a label that reaches past it.
void Pego::Impl::keep_room_right() {
  const QFontMetrics fm(x_axis->labelsFont());
  const double lo = x_axis->min(), hi = x_axis->max();
  const double width = chart->plotArea().width();
  double past = 0;
  for (const QString& t : x_axis->categoriesLabels()) {
    if (hi <= lo) break;
    const double from_edge = (hi - x_axis->endValue(t)) / (hi - lo) * width;
    past = std::max(past, fm.horizontalAdvance(t.trimmed()) / 2.0 - from_edge);
  }
  const int needed = kMargin + static_cast<int>(std::ceil(past));
  QMargins m = chart->margins();
  if (needed > m.right() || needed < m.right() - kMarginSlack) {
    m.setRight(needed);
    chart->setMargins(m);
  }
}

Pego::Pego(QWidget* parent) : QWidget(parent), d_(new Impl(this)) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(d_->view);
  registry()[d_->handle] = this;
  d_->rebuild();
}

Pego::~Pego() {
  registry().erase(d_->handle);
  delete d_;  // before the view and its chart go
}

void Pego::setSeriesCount(int count) { d_->data.set_series_count(count); }
int Pego::SeriesCount() const { return d_->data.series_count(); }
void Pego::setPointCount(int count) { d_->data.set_point_count(count); }
int Pego::PointCount() const { return d_->data.point_count(); }
float Pego::PointValue(int series, int point) const { return d_->data.value(series, point); }
void Pego::setPointValue(int series, int point, float value) { d_->data.set_value(series, point, value); }
QString Pego::PointLabel(int point) const { return d_->data.label(point); }
void Pego::setPointLabel(int point, const QString& text) { d_->data.set_label(point, text); }

void Pego::setSeriesLabel(int series, const QString& text) {
  if (series < 0 || series >= kMaxIndex) return;
  d_->series_look(series).label = text;
  d_->look_dirty = true;
}

void Pego::setSeriesColor(int series, uint32_t bgr) {
  if (series < 0 || series >= kMaxIndex) return;
  d_->series_look(series).color = to_qcolor(bgr);
  d_->look_dirty = true;
}

void Pego::setSeriesLineStyle(int series, int code) {
  if (series < 0 || series >= kMaxIndex) return;
  d_->series_look(series).line_code = code;
  d_->look_dirty = true;
}

void Pego::setShownSeries(int k, int series) { d_->data.set_shown(k, series); }
void Pego::setAxisSeriesCount(int axis, int count) { d_->data.set_axis_series_count(axis, count); }

void Pego::setAxisSelect(int axis) {
  if (axis >= 0 && axis < kMaxIndex) d_->axis_selected = axis;
}

void Pego::setPlotStyle(int code) { d_->axis_look(d_->axis_selected).plot_style = code; }

void Pego::setAxisTitle(const QString& text) {
  d_->axis_look(d_->axis_selected).title = text;
  d_->look_dirty = true;
}

void Pego::setAxisColor(uint32_t bgr) {
  d_->axis_look(d_->axis_selected).color = to_qcolor(bgr);
  d_->look_dirty = true;
}

void Pego::setVisiblePoints(int count) { d_->data.set_visible_points(count); }
int Pego::VisiblePoints() const { return d_->data.visible_points(); }
void Pego::setPointerPoint(int point) { d_->pointer_point = point; }
int Pego::PointerPoint() const { return d_->pointer_point; }

void Pego::ChartAction(int code) {
  if (code == kRebuild)
    d_->rebuild();
  else if (code == kUnzoom)
    d_->unzoom();
}

void Pego::RedrawChart() { d_->rebuild(); }
intptr_t Pego::ChartHandle() const { return d_->handle; }
QPoint Pego::LastPointerPos() const { return d_->last_pos; }

void Pego::PixelToGraph(int axis, int x, int y, double& gx, double& gy) const {
  const QPoint at = d_->view->viewport()->mapFrom(this, QPoint(x, y));
  const QPointF c = d_->chart->mapFromScene(d_->view->mapToScene(at));
  const QRectF plot = d_->chart->plotArea();
  const QValueAxis* xa = d_->x_axis;
  gx = plot.width() > 0 ? xa->min() + (c.x() - plot.left()) / plot.width() * (xa->max() - xa->min()) : xa->min();
  const QValueAxis* ya = d_->y_axis_in_view(axis);
  for (int a = 0; !ya && a < static_cast<int>(d_->y_axes.size()); ++a) ya = d_->y_axis_in_view(a);
  if (!ya || plot.height() <= 0) {
    gy = 0;
    return;
  }
  gy = ya->max() - (c.y() - plot.top()) / plot.height() * (ya->max() - ya->min());
}

void Pego::setProperty(int id, const QVariant& value) {
  Q_UNUSED(id);
  Q_UNUSED(value);
}

void Pego::append_point(const float* values, int count) { d_->data.append_values(values, count); }
void Pego::append_point(std::initializer_list<float> values) {
  d_->data.append_values(values.begin(), static_cast<int>(values.size()));
}
void Pego::append_label(const QString& label) { d_->data.append_label(label); }

QChart* Pego::chart() const { return d_->chart; }

QAbstractSeries* Pego::drawnSeries(int series) const {
  for (const Drawn& d : d_->layout) {
    if (d.series != series) continue;
    if (d.bars) return d_->bars[series].get();
    return d_->lines[series].get();
  }
  return nullptr;
}

void PEvset(intptr_t handle, int property, const void* data, int count) {
  const auto it = registry().find(handle);
  if (it == registry().end() || !data || count <= 0) return;
  Pego* chart = it->second;
  if (property == kAppendValues) {
    const auto* values = static_cast<const float*>(data);
    const int n = chart->SeriesCount();
    for (int i = 0; i < count; ++i) chart->append_point(values + i * n, n);
  } else if (property == kAppendLabels) {
    const auto* labels = static_cast<const QString*>(data);
    for (int i = 0; i < count; ++i) chart->append_label(labels[i]);
  }
}

}  // namespace meter
