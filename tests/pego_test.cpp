#include "widgets/chart/pego.h"

#include <gtest/gtest.h>

#include <QAreaSeries>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetrics>
#include <QGraphicsView>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <cmath>

#include "tests/support/cost.h"

using namespace meter;

namespace {

// A chart of `series` series "S0", "S1"... and `points` points, value of series s at point p =
// 1000 s + p.
void fill(Pego& c, int series, int points) {
  c.setSeriesCount(series);
  c.setPointCount(points);
  for (int s = 0; s < series; ++s) {
    c.setSeriesLabel(s, QString("S%1").arg(s));
    for (int p = 0; p < points; ++p) c.setPointValue(s, p, 1000.0f * s + p);
  }
}

// The legend entries a user sees (the chart must be shown).
QStringList legend_texts(const Pego& c) {
  QApplication::processEvents();  // new markers take their place in the shown legend
  QStringList out;
  for (QLegendMarker* m : c.chart()->legend()->markers())
    if (m->isVisible()) out << m->label();
  return out;
}

void show(Pego& c) {
  c.resize(640, 320);
  c.show();
  QApplication::processEvents();
}

QLineSeries* line(const Pego& c, int series) { return qobject_cast<QLineSeries*>(c.drawnSeries(series)); }

QGraphicsView* view(const Pego& c) { return c.findChild<QGraphicsView*>(); }

// Where a value of the chart lands, in the chart widget's pixels.
QPoint plotted(const Pego& c, QPointF value, QAbstractSeries* s) {
  const QPointF scene = c.chart()->mapToScene(c.chart()->mapToPosition(value, s));
  return view(c)->viewport()->mapTo(&c, view(c)->mapFromScene(scene));
}

void mouse(const Pego& c, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QWidget* vp = view(c)->viewport();
  const QPoint local = vp->mapFrom(&c, at);
  QMouseEvent ev(type, local, vp->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(vp, &ev);
}

void drag(const Pego& c, QPoint from, QPoint to) {
  mouse(c, QEvent::MouseButtonPress, from, Qt::LeftButton);
  mouse(c, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  mouse(c, QEvent::MouseMove, to, Qt::LeftButton);
  mouse(c, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QValueAxis* x_axis(const Pego& c) { return qobject_cast<QValueAxis*>(c.chart()->axes(Qt::Horizontal).value(0)); }

}  // namespace

TEST(Pego, AppendDropsOldestAndLabelsMoveWithPoints) {
  Pego c;
  fill(c, 2, 5);
  for (int p = 0; p < 5; ++p) c.setPointLabel(p, QString("t%1").arg(p));
  const QString label = "12:00:01";
  const float values[] = {230.0f, 0.5f};
  PEvset(c.ChartHandle(), 3277, &label, 1);
  PEvset(c.ChartHandle(), 3276, values, 1);

  EXPECT_EQ(c.PointCount(), 5);
  EXPECT_EQ(c.SeriesCount(), 2);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(c.PointValue(0, p), p + 1);
    EXPECT_EQ(c.PointValue(1, p), 1000 + p + 1);
    EXPECT_EQ(c.PointLabel(p), QString("t%1").arg(p + 1));
  }
  EXPECT_EQ(c.PointValue(0, 4), 230.0f);
  EXPECT_EQ(c.PointValue(1, 4), 0.5f);
  EXPECT_EQ(c.PointLabel(4), label);

  // More than a full turn: only the newest remain, in order, and a put lands on the right point.
  for (int i = 0; i < 12; ++i) {
    const float v[] = {float(i), float(-i)};
    const QString t = QString::number(i);
    PEvset(c.ChartHandle(), 3277, &t, 1);
    PEvset(c.ChartHandle(), 3276, v, 1);
  }
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(c.PointValue(0, p), 7 + p);
    EXPECT_EQ(c.PointValue(1, p), -(7 + p));
    EXPECT_EQ(c.PointLabel(p), QString::number(7 + p));
  }
  c.setPointValue(1, 0, 99.0f);
  EXPECT_EQ(c.PointValue(1, 0), 99.0f);
  c.setPointCount(7);  // keeps the points in order, the new ones empty
  EXPECT_EQ(c.PointValue(0, 4), 11);
  EXPECT_EQ(c.PointLabel(4), "11");
  EXPECT_EQ(c.PointValue(0, 6), 0);
  EXPECT_EQ(c.PointLabel(6), "");
}

TEST(Pego, OutsideTheCountsAndStaleHandles) {
  Pego c;
  fill(c, 2, 3);
  c.setPointValue(4, 0, 1.0f);  // a set-up that zeroes series the chart does not have
  c.setPointValue(0, 3, 1.0f);
  c.setPointLabel(-1, "x");
  EXPECT_EQ(c.SeriesCount(), 2);
  EXPECT_EQ(c.PointCount(), 3);
  EXPECT_EQ(c.PointValue(4, 0), 0.0f);
  EXPECT_EQ(c.PointValue(0, 15000), 0.0f);
  EXPECT_EQ(c.PointLabel(15000), "");

  intptr_t stale;
  {
    Pego gone;
    stale = gone.ChartHandle();
  }
  EXPECT_NE(stale, c.ChartHandle());
  const float v[] = {5.0f, 6.0f};
  PEvset(stale, 3276, v, 1);
  PEvset(c.ChartHandle(), 9999, v, 1);
  EXPECT_EQ(c.PointValue(0, 2), 2.0f);
  EXPECT_EQ(c.PointValue(1, 2), 1002.0f);
}

TEST(Pego, ShownSeriesResetAndFill) {
  Pego c;
  fill(c, 3, 10);
  show(c);
  c.ChartAction(0);
  for (int s = 0; s < 3; ++s) EXPECT_NE(c.drawnSeries(s), nullptr) << "no list draws every named series";

  c.setShownSeries(-1, 0);
  c.setShownSeries(0, 2);
  c.RedrawChart();
  EXPECT_EQ(c.chart()->series().size(), 1);
  EXPECT_NE(c.drawnSeries(2), nullptr);

  c.setShownSeries(-1, 0);
  c.setShownSeries(0, 0);
  c.setShownSeries(1, 1);
  c.RedrawChart();
  EXPECT_EQ(c.chart()->series().size(), 2);
  EXPECT_NE(c.drawnSeries(0), nullptr);
  EXPECT_NE(c.drawnSeries(1), nullptr);
  EXPECT_EQ(c.drawnSeries(2), nullptr);
  EXPECT_EQ(legend_texts(c), (QStringList{"S0", "S1"}));

  c.setShownSeries(-1, 0);
  c.RedrawChart();
  EXPECT_EQ(c.chart()->series().size(), 3);
}

// The harmonics charts hold three series and name two: the third is neither drawn nor in the
// legend, and takes no bar slot; a window that lists an unnamed series gets it drawn, unnamed.
TEST(Pego, UnnamedSeriesStayOutOfChartAndLegend) {
  Pego c;
  c.setSeriesCount(3);
  c.setPointCount(50);
  for (int p = 0; p < 50; ++p) {
    c.setPointValue(0, p, 230);
    c.setPointValue(1, p, 5);
  }
  c.setSeriesLabel(0, "电压");
  c.setSeriesLabel(1, "电流");
  c.setAxisSeriesCount(0, 1);
  c.setAxisSeriesCount(1, 1);
  for (int a : {0, 1}) {
    c.setAxisSelect(a);
    c.setPlotStyle(1);
  }
  show(c);
  c.ChartAction(0);
  EXPECT_EQ(c.chart()->series().size(), 2);
  EXPECT_EQ(c.drawnSeries(2), nullptr);
  EXPECT_EQ(legend_texts(c), (QStringList{"电压", "电流"}));
  auto* u = qobject_cast<QAreaSeries*>(c.drawnSeries(0));
  auto* i = qobject_cast<QAreaSeries*>(c.drawnSeries(1));
  ASSERT_TRUE(u && i);
  // Two bars fill the point's share of its cell between them: no empty third slot.
  const QList<QPointF> ub = u->upperSeries()->points().mid(0, 4);
  const QList<QPointF> ib = i->upperSeries()->points().mid(0, 4);
  EXPECT_DOUBLE_EQ(ub[2].x() - ub[0].x(), 0.4);
  EXPECT_DOUBLE_EQ(ib[0].x(), ub[2].x());

  // A record chart names no series and lists the ones its boxes tick.
  Pego r;
  r.setSeriesCount(3);
  r.setPointCount(10);
  show(r);
  r.ChartAction(0);
  EXPECT_TRUE(r.chart()->series().isEmpty()) << "nothing named, nothing listed";
  r.setShownSeries(-1, 0);
  r.setShownSeries(0, 0);
  r.setShownSeries(1, 2);
  r.RedrawChart();
  EXPECT_NE(r.drawnSeries(0), nullptr);
  EXPECT_NE(r.drawnSeries(2), nullptr);
  EXPECT_FALSE(r.chart()->legend()->isVisible());
  r.setSeriesLabel(0, "U1");
  r.RedrawChart();
  EXPECT_EQ(legend_texts(r), QStringList{"U1"}) << "the listed unnamed series has no legend entry";
}

TEST(Pego, VisiblePointsHandsOnlyTheNewest) {
  struct Case {
    int visible;
    int shown;
    int cells;  // across the X axis
  };
  const Case cases[] = {{201, 201, 201}, {0, 2000, 2000}, {6001, 2000, 6001}, {1, 1, 1}};
  Pego c;
  fill(c, 2, 2000);
  for (const Case& k : cases) {
    c.setVisiblePoints(k.visible);
    c.ChartAction(0);
    const int first = 2000 - std::min(k.cells, 2000);
    for (int s = 0; s < 2; ++s) {
      const QList<QPointF> pts = line(c, s)->points();
      ASSERT_EQ(pts.size(), k.shown) << k.visible;
      EXPECT_EQ(pts.front(), QPointF(first + 1.5, 1000 * s + first));
      EXPECT_EQ(pts.back(), QPointF(2000 + 0.5, 1000 * s + 1999));
    }
    if (k.cells > 1) {
      EXPECT_DOUBLE_EQ(x_axis(c)->min(), first + 1.5) << k.visible;
      EXPECT_DOUBLE_EQ(x_axis(c)->max(), first + k.cells + 0.5) << k.visible;
    } else {
      EXPECT_DOUBLE_EQ(x_axis(c)->min(), 2000) << "one point fills its cell";
      EXPECT_DOUBLE_EQ(x_axis(c)->max(), 2001);
    }
  }
}

TEST(Pego, PixelToGraphInvertsThePlottedPosition) {
  Pego c;
  fill(c, 2, 300);
  c.setAxisSeriesCount(0, 1);
  c.setAxisSeriesCount(1, 1);
  c.setVisiblePoints(100);
  show(c);
  c.ChartAction(0);
  QApplication::processEvents();
  for (int s = 0; s < 2; ++s) {
    for (int p : {200, 237, 299}) {
      const float v = c.PointValue(s, p);
      const QPoint at = plotted(c, QPointF(p + 1.5, v), c.drawnSeries(s));
      double gx = 0, gy = 0;
      c.PixelToGraph(s, at.x(), at.y(), gx, gy);
      const QRectF plot = c.chart()->plotArea();
      auto* y = qobject_cast<QValueAxis*>(c.drawnSeries(s)->attachedAxes().value(1));
      EXPECT_NEAR(gx, p + 1.5, 100.0 / plot.width());
      EXPECT_NEAR(gy, v, (y->max() - y->min()) / plot.height());
      EXPECT_EQ(int(std::floor(gx)) - 1, p) << "the point under the pointer";
    }
  }
}

TEST(Pego, PointerEventsZoomAndUnzoom) {
  Pego c;
  fill(c, 2, 400);
  c.setVisiblePoints(200);
  show(c);
  c.ChartAction(0);
  QApplication::processEvents();
  int moves = 0, clicks = 0;
  QObject::connect(&c, &Pego::MouseMove, [&] { ++moves; });
  QObject::connect(&c, &Pego::Click, [&] { ++clicks; });
  const double lo = x_axis(c)->min(), hi = x_axis(c)->max();

  const QRectF plot = c.chart()->plotArea();
  auto at = [&](double fx, double fy) {
    const QPointF scene = c.chart()->mapToScene(plot.left() + fx * plot.width(), plot.top() + fy * plot.height());
    return view(c)->viewport()->mapTo(&c, view(c)->mapFromScene(scene));
  };
  drag(c, at(0.25, 0.2), at(0.75, 0.8));
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(c.LastPointerPos(), at(0.75, 0.8));
  EXPECT_GT(x_axis(c)->min(), lo + 10);
  EXPECT_LT(x_axis(c)->max(), hi - 10);

  // New data and another choice of series keep the user's zoom; only the unzoom returns to the
  // whole view.
  const double zlo = x_axis(c)->min();
  const float v[] = {5.0f, 6.0f};
  PEvset(c.ChartHandle(), 3276, v, 1);
  c.ChartAction(0);
  EXPECT_DOUBLE_EQ(x_axis(c)->min(), zlo);
  c.setShownSeries(-1, 0);
  c.setShownSeries(0, 1);
  c.RedrawChart();
  EXPECT_DOUBLE_EQ(x_axis(c)->min(), zlo);
  c.ChartAction(19);
  EXPECT_DOUBLE_EQ(x_axis(c)->min(), lo);
  EXPECT_DOUBLE_EQ(x_axis(c)->max(), hi);

  mouse(c, QEvent::MouseButtonPress, at(0.5, 0.5), Qt::LeftButton);
  mouse(c, QEvent::MouseButtonRelease, at(0.5, 0.5), Qt::NoButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_DOUBLE_EQ(x_axis(c)->min(), lo) << "a click does not zoom";
}

TEST(Pego, BarsOnTwoAxesAndLineStyles) {
  Pego c;
  fill(c, 2, 50);
  c.setAxisSeriesCount(0, 1);
  c.setAxisSeriesCount(1, 1);
  for (int a : {0, 1}) {
    c.setAxisSelect(a);
    c.setPlotStyle(1);
    c.setAxisColor(a ? 0x00FF00 : 0x00FFFF);
  }
  c.setAxisSelect(0);
  c.ChartAction(0);
  auto* v = qobject_cast<QAreaSeries*>(c.drawnSeries(0));
  auto* i = qobject_cast<QAreaSeries*>(c.drawnSeries(1));
  ASSERT_TRUE(v && i);
  ASSERT_EQ(v->upperSeries()->count(), 4 * 50);
  // Point 9: the voltage bar left of the current bar within the point's cell, heights the values.
  const QList<QPointF> vb = v->upperSeries()->points().mid(4 * 9, 4);
  const QList<QPointF> ib = i->upperSeries()->points().mid(4 * 9, 4);
  EXPECT_DOUBLE_EQ(vb[1].y(), 9);
  EXPECT_DOUBLE_EQ(ib[1].y(), 1009);
  EXPECT_GT(vb[0].x(), 10.0);
  EXPECT_LE(vb[2].x(), ib[0].x());
  EXPECT_LT(ib[2].x(), 11.0);
  auto* va = qobject_cast<QValueAxis*>(v->attachedAxes().value(1));
  auto* ia = qobject_cast<QValueAxis*>(i->attachedAxes().value(1));
  ASSERT_TRUE(va && ia);
  EXPECT_NE(va, ia);
  EXPECT_EQ(va->alignment(), Qt::AlignLeft);
  EXPECT_EQ(ia->alignment(), Qt::AlignRight);
  EXPECT_LE(va->min(), 0);
  EXPECT_GE(va->max(), 49);
  EXPECT_LT(va->max(), 1000) << "each axis scales to its own series";
  EXPECT_EQ(ia->labelsColor(), QColor(0, 255, 0));

  // Series past every group go with the last; one group of two puts both on axis 0, as lines.
  Pego l;
  fill(l, 4, 10);
  l.setAxisSeriesCount(0, 2);
  const std::pair<int, Qt::PenStyle> styles[] = {
      {0, Qt::SolidLine}, {5, Qt::DashLine}, {9, Qt::SolidLine}, {12, Qt::DotLine}};
  for (int s = 0; s < 4; ++s) l.setSeriesLineStyle(s, styles[s].first);
  l.ChartAction(0);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(line(l, s)->pen().style(), styles[s].second) << styles[s].first;
    EXPECT_EQ(line(l, s)->attachedAxes().value(1), line(l, 0)->attachedAxes().value(1));
  }
  l.setAxisSeriesCount(1, 1);
  l.ChartAction(0);
  EXPECT_EQ(line(l, 1)->attachedAxes().value(1), line(l, 0)->attachedAxes().value(1));
  EXPECT_NE(line(l, 2)->attachedAxes().value(1), line(l, 0)->attachedAxes().value(1));
  EXPECT_EQ(line(l, 3)->attachedAxes().value(1), line(l, 2)->attachedAxes().value(1));
}

// The Y axis spans its series rounded out to nice numbers, and moves only when they change: a new
// point within them leaves the axis (and its labels) alone, one beyond them moves it to take it in.
TEST(Pego, YAxisMovesOnlyWhenItsNiceRangeChanges) {
  Pego c;
  c.setSeriesCount(1);
  c.setPointCount(20);
  c.setSeriesLabel(0, "U");
  for (int p = 0; p < 20; ++p) c.setPointValue(0, p, 220.03f + 0.07f * float(p % 3));
  show(c);
  c.ChartAction(0);
  auto* y = qobject_cast<QValueAxis*>(line(c, 0)->attachedAxes().value(1));
  ASSERT_TRUE(y);
  const double lo = y->min(), hi = y->max();
  EXPECT_LE(lo, 220.03);
  EXPECT_GE(hi, 220.17);
  QValueAxis nice;
  nice.setTickCount(y->tickCount());
  nice.setRange(lo, hi);
  nice.applyNiceNumbers();
  EXPECT_EQ(nice.min(), lo) << "the range is already nice";
  EXPECT_EQ(nice.max(), hi);

  int moves = 0;
  QObject::connect(y, &QValueAxis::rangeChanged, [&] { ++moves; });
  const float inside = float((220.17 + hi) / 2);  // widens the data's range, not its nice one
  ASSERT_GT(inside, 220.17f);
  ASSERT_LT(inside, hi);
  c.append_point({inside});
  c.ChartAction(0);
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(y->min(), lo);
  EXPECT_EQ(y->max(), hi);

  c.append_point({240.0f});
  c.ChartAction(0);
  EXPECT_GE(moves, 1);
  EXPECT_LE(y->min(), 220.0);
  EXPECT_GE(y->max(), 240.0);
}

TEST(Pego, LabelsAlongTheXAxis) {
  Pego c;
  fill(c, 1, 50);
  for (int p = 0; p < 50; ++p) c.setPointLabel(p, p % 2 ? QString("L%1").arg(p) : QString());
  show(c);
  c.ChartAction(0);
  QApplication::processEvents();
  auto* x = qobject_cast<QCategoryAxis*>(x_axis(c));
  ASSERT_TRUE(x);
  const QStringList labels = x->categoriesLabels();
  ASSERT_GE(labels.size(), 2);
  EXPECT_LE(labels.size(), 10);
  for (const QString& t : labels) {
    // Each label sits at the middle of its point's cell, and only points with a label have one.
    const int p = int(x->endValue(t) - 1.5);
    EXPECT_EQ(t.trimmed(), c.PointLabel(p));
  }
}

// The trend chart before its first readings: 2000 points without labels, the newest 200 in view.
// The X axis carries no numbers; the readings' times appear as they come. With more points asked
// for than the chart holds, the axis spans that many, the cells beyond the points empty.
TEST(Pego, UnlabelledPointsAndCellsBeyondThePointsShowNoText) {
  Pego c;
  c.setSeriesCount(2);
  c.setPointCount(2000);
  c.setSeriesLabel(0, "电压");
  c.setSeriesLabel(1, "电流");
  c.setVisiblePoints(200);
  show(c);
  c.ChartAction(0);
  QApplication::processEvents();
  auto* x = qobject_cast<QCategoryAxis*>(x_axis(c));
  ASSERT_TRUE(x);
  EXPECT_EQ(x->categoriesLabels(), QStringList{});

  for (int k = 0; k < 40; ++k) {
    c.append_label(QString("12:00:%1").arg(k, 2, 10, QChar('0')));
    c.append_point({230.0f, 0.5f});
  }
  c.ChartAction(0);
  QApplication::processEvents();
  QStringList labels = x->categoriesLabels();
  ASSERT_FALSE(labels.isEmpty());
  for (const QString& t : labels) EXPECT_TRUE(t.startsWith("12:00:")) << t.toStdString();

  for (const auto& [visible, cells] : {std::pair{6001, 6001}, std::pair{1, 1}}) {
    c.setVisiblePoints(visible);
    c.ChartAction(0);
    QApplication::processEvents();
    labels = x->categoriesLabels();
    for (const QString& t : labels) EXPECT_TRUE(t.startsWith("12:00:")) << visible << " " << t.toStdString();
    EXPECT_EQ(line(c, 0)->points().size(), std::min(cells, 2000));
    if (visible == 6001) {
      EXPECT_DOUBLE_EQ(x->min(), 1.5);
      EXPECT_DOUBLE_EQ(x->max(), 6001.5);
    } else {
      EXPECT_EQ(labels, QStringList{"12:00:39"});
    }
  }
}

// The newest point lies on the plot's right edge and its time stands centred on it: the chart
// keeps room for the whole label, and gives the room back when no label reaches there.
TEST(Pego, TheNewestLabelFitsInTheChart) {
  Pego c;
  c.setSeriesCount(1);
  c.setPointCount(200);
  c.setSeriesLabel(0, "U");
  show(c);
  auto* x = qobject_cast<QCategoryAxis*>(x_axis(c));
  ASSERT_TRUE(x);
  auto label_right = [&] {
    QApplication::processEvents();
    const QRectF plot = c.chart()->plotArea();
    const QString newest = x->categoriesLabels().value(x->categoriesLabels().size() - 1);
    const double at = plot.left() + (x->endValue(newest) - x->min()) / (x->max() - x->min()) * plot.width();
    return at + QFontMetrics(x->labelsFont()).horizontalAdvance(newest.trimmed()) / 2.0;
  };
  for (int k = 0; k < 200; ++k) {
    c.append_label(QString("12:%1:%2").arg(k / 60, 2, 10, QChar('0')).arg(k % 60, 2, 10, QChar('0')));
    c.append_point({230.0f});
  }
  c.ChartAction(0);
  ASSERT_FALSE(x->categoriesLabels().isEmpty());
  EXPECT_EQ(x->categoriesLabels().last(), "12:03:19");
  EXPECT_LE(label_right(), c.chart()->size().width());
  const double narrowed = c.chart()->plotArea().right();

  for (int p = 0; p < 200; ++p) c.setPointLabel(p, QString());
  c.ChartAction(0);
  QApplication::processEvents();
  EXPECT_TRUE(x->categoriesLabels().isEmpty());
  EXPECT_GT(c.chart()->plotArea().right(), narrowed);
}

TEST(Pego, AppendToTwoSeriesOf2000IsCheap) {
  Pego c;
  fill(c, 2, 2000);
  c.setVisiblePoints(0);  // every point in view: the dearest case
  show(c);
  c.ChartAction(0);
  QAbstractSeries* const s0 = c.drawnSeries(0);
  QAbstractSeries* const s1 = c.drawnSeries(1);
  const double cpu0 = testsupport::thread_cpu_ms();  // the cost, not the machine's load
  const int n = 100;
  for (int i = 0; i < n; ++i) {
    const float v[] = {float(i), float(i) / 10};
    c.append_label(QString::number(i));
    c.append_point(v, 2);
    c.ChartAction(0);
    c.repaint();
  }
  const double ms = testsupport::thread_cpu_ms() - cpu0;
  EXPECT_EQ(c.drawnSeries(0), s0) << "series are reused, not made anew";
  EXPECT_EQ(c.drawnSeries(1), s1);
  EXPECT_EQ(line(c, 0)->points().back(), QPointF(2000.5, n - 1));
  EXPECT_LT(ms, n * 40 * testsupport::kCostScale) << ms << " ms for " << n << " appends";
}
