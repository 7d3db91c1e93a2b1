/*
 * Tests the 3D frame helpers and the window-shape helpers. draw_3d_lines turns a control's
 * rectangle, an in/out depth and a style into coloured Line3d segments. draw_3d paints those
 * segments on a surface under a container's controls. Both calls also write new depth and style
 * values back to the caller, so each test checks those values after the call. win_rgn_points
 * builds a six-point polygon with two cut corners, and win_rgn applies that polygon as a window
 * mask.
 */
#include "widgets/draw/draw_3d.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QRegion>
#include <QWidget>

using namespace meter;

namespace {

// Dark, light and flat greys that the styles choose from.
constexpr uint32_t g128 = 0x808080, g240 = 0xF0F0F0, g192 = 0xC0C0C0;

struct Expect {
  QPoint from, to;
  uint32_t color;
};

// Asserts the count first so that indexing both vectors stays in range; each mismatch reports its
// line index.
void expect_lines(const std::vector<Line3d>& got, const std::vector<Expect>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].from, want[i].from) << "line " << i;
    EXPECT_EQ(got[i].to, want[i].to) << "line " << i;
    EXPECT_EQ(got[i].color, want[i].color) << "line " << i;
  }
}

// Edges are at x 100 and 150 (x + width) and at y 200 and 220.
const QRect kCtl(100, 200, 50, 20);

// The outer frame sits depth+1 = 3 pixels out (97 = 100-3, 153 = 150+3), and the inner frame sits
// 1 pixel out. Each bottom line runs one pixel past its right line. Depth comes back incremented.
TEST(Draw3d, SunkenDepthTwoNoBand) {
  int16_t depth = 2;
  int32_t style = 3;
  const auto lines = draw_3d_lines(kCtl, depth, style, 0);
  expect_lines(lines, {
                          {{97, 197}, {97, 223}, g128},
                          {{97, 197}, {153, 197}, g128},
                          {{153, 197}, {153, 223}, g240},
                          {{97, 223}, {154, 223}, g240},
                          {{99, 199}, {99, 221}, g128},
                          {{99, 199}, {151, 199}, g128},
                          {{151, 199}, {151, 221}, g240},
                          {{99, 221}, {152, 221}, g240},
                      });
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(style, 3);
}

TEST(Draw3d, BandDrawsEveryDistanceAndLeavesDepthZero) {
  int16_t depth = 2;
  int32_t style = 3;
  // With a band, each distance from 3 down to 1 gets a four-line frame, followed by the inner
  // frame, for 16 lines in total. Depth is counted down to 0.
  const auto lines = draw_3d_lines(kCtl, depth, style, 1);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0].from, QPoint(97, 197));
  EXPECT_EQ(lines[4].from, QPoint(98, 198));
  EXPECT_EQ(lines[8].from, QPoint(99, 199));
  EXPECT_EQ(lines[12].from, QPoint(99, 199));  // inner frame
  EXPECT_EQ(depth, 0);

  int16_t negative = -3;  // the count-down never starts
  // Only four lines come back, and depth is still incremented by one.
  EXPECT_EQ(draw_3d_lines(kCtl, negative, style, 1).size(), 4u);
  EXPECT_EQ(negative, -2);
}

TEST(Draw3d, StylesPickGreys) {
  struct Case {
    int32_t style, style_after;
    uint32_t olt, orb, ilt, irb;
  };
  // Left and top lines take the first colour, right and bottom the second. Style 7 is clamped to 3
  // and written back, while -1 keeps zero colours.
  const Case cases[] = {
      {0, 0, g240, g128, g240, g128}, {1, 1, g240, g128, g128, g240},
      {2, 2, g128, g240, g240, g128}, {3, 3, g128, g240, g128, g240},
      {4, 4, g192, g192, g192, g192}, {7, 3, g128, g240, g128, g240},
      {-1, -1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int16_t depth = 0;
    int32_t style = c.style;
    const auto l = draw_3d_lines(kCtl, depth, style, 0);
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(style, c.style_after);
    const uint32_t want[] = {c.olt, c.olt, c.orb, c.orb, c.ilt, c.ilt, c.irb, c.irb};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(l[i].color, want[i]) << "style " << c.style << " line " << i;
  }
}

TEST(Draw3d, GroupAsWholeDrawsNothingButCounts) {
  int16_t depth = 2;
  int32_t style = 7;
  // Without a control nothing is drawn, but depth and style are still updated.
  EXPECT_TRUE(draw_3d_lines(std::nullopt, depth, style, 0).empty());
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(style, 3);

  QWidget container;
  draw_3d(&container, nullptr, depth, &style);
  EXPECT_EQ(depth, 4);
  EXPECT_TRUE(container.findChildren<QWidget*>().isEmpty());
}

TEST(Draw3d, PaintsOntoContainerUnderItsControls) {
  QWidget container;
  container.resize(200, 120);
  QPalette pal;
  pal.setColor(QPalette::Window, Qt::white);
  container.setPalette(pal);
  container.setAutoFillBackground(true);
  auto* ctl = new QFrame(&container);
  ctl->setFrameShape(QFrame::Box);
  ctl->setGeometry(40, 30, 50, 20);
  int16_t depth = 2;
  int32_t style = 3;
  // The control spans 40..90 by 30..50, so the outer frame lands at x 37 and 93 and at y 27 and
  // 53. The control's own box frame is removed.
  draw_3d(&container, ctl, depth, &style);
  EXPECT_EQ(ctl->frameShape(), QFrame::NoFrame);
  // The lines lie on the container's surface, below every control.
  EXPECT_EQ(container.children().first()->objectName(), "draw_3d_surface");

  const QImage img = container.grab().toImage();
  EXPECT_EQ(img.pixelColor(37, 40), QColor(128, 128, 128));  // outer left
  EXPECT_EQ(img.pixelColor(93, 40), QColor(240, 240, 240));  // outer right
  EXPECT_EQ(img.pixelColor(93, 53), QColor(240, 240, 240));  // bottom-right corner closed
  EXPECT_EQ(img.pixelColor(39, 40), QColor(128, 128, 128));  // inner left
  EXPECT_EQ(img.pixelColor(37, 53), QColor(240, 240, 240));  // bottom line starts at the left
  EXPECT_EQ(img.pixelColor(37, 26), QColor(Qt::white));      // nothing above the top line
}

TEST(WinRgn, SixPoints) {
  const QPolygon p = win_rgn_points(9180, 610, 93);
  // The top-right and bottom-left corners are cut by 6 pixels.
  const QPolygon want{QVector<QPoint>{{0, 0}, {606, 0}, {610, 6}, {610, 93}, {6, 93}, {0, 87}}};
  EXPECT_EQ(p, want);
  // Halves to even.
  EXPECT_EQ(win_rgn_points(97.5 * 15, 10.5, 11.5)[1], QPoint(92, 0));
  EXPECT_EQ(win_rgn_points(97.5 * 15, 10.5, 11.5)[3], QPoint(10, 12));
}

TEST(WinRgn, MasksTheWindow) {
  QWidget w;
  w.resize(612, 95);
  auto* client = new QWidget(&w);
  client->setGeometry(1, 1, 610, 93);
  // The mask is the client-sized polygon placed at the window's origin, so column 611 falls
  // outside it.
  win_rgn(&w, client);
  const QRegion m = w.mask();
  EXPECT_TRUE(m.contains(QPoint(300, 50)));
  EXPECT_TRUE(m.contains(QPoint(0, 0)));
  EXPECT_FALSE(m.contains(QPoint(609, 1)));   // top-right corner cut
  EXPECT_FALSE(m.contains(QPoint(1, 92)));    // bottom-left corner cut
  EXPECT_FALSE(m.contains(QPoint(611, 50)));  // beyond the client width
}

}  // namespace
