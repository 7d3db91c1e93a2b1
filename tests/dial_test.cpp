/*
 * Tests of the bkCProg dial control, layer by layer. The DialMath and DialColor tests call the
 * pure helpers on DialFields for line widths, angle points, colours, ticks and the value text;
 * DialRules checks what each property assignment clamps, whether it repaints and which
 * PropertyChanged notices it sends. DialSize checks the centre and radius that follow a resize,
 * and DialPersistence checks the fixed read and write orders through PropStore and the round trip.
 * DialDrawing and DialRender grab the drawn widget and test pixels; CountingDial and
 * RecordingStore subclass the control and the store to observe repaints and the read order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <functional>
#include <limits>

#include "tests/support/cost.h"
#include "widgets/dial/bkcprog.h"
#include "widgets/dial/bkcprog1.h"
#include "widgets/dial/dial_math.h"
#include "widgets/dial/dial_paint.h"
#include "widgets/dial/sys_color.h"

using namespace meter;
using namespace meter::dial;

namespace {

// System colour references have the high bit set; RealColor maps them to palette roles, this one
// to QPalette::Button and the next to ButtonText.
constexpr int32_t kButtonFace = int32_t(0x8000000Fu);
constexpr int32_t kButtonText = int32_t(0x80000012u);

// The palette's button colour in the dial's packed form, for comparing with colours the dial has
// already resolved.
uint32_t button_face() { return from_qcolor(QGuiApplication::palette().color(QPalette::Button)); }

// Fields as the control's defaults would set them: 0 to 100 at 50 over a full turn, ticks every
// 10, and colours packed with red in the low byte (to_qcolor(0x3090) is red 0x90, green 0x30), so
// the start is red 0xC0, the middle 0xFFFF and the end green 0xC000.
DialFields defaults() {
  DialFields f;
  f.Tricolor = f.ShowBorder = f.Clockwise = f.Gradient = f.AutoSize = f.ShowArc = f.ShowCircle = true;
  f.Max = 100;
  f.value = 50;
  f.Span = 360;
  f.TickFrequency = 10;
  f.StartRGB = 0xC0;
  f.MidRGB = 0xFFFF;
  f.EndRGB = 0xC000;
  return f;
}

// Counts the redraws, so an assignment shows whether it repainted.
class CountingDial : public bkCProg {
 public:
  using bkCProg::bkCProg;
  // Counts before delegating, so the drawing still happens.
  void Repaint() override {
    ++repaints;
    bkCProg::Repaint();
  }
  int repaints = 0;
};

// A store that records the keys in the order they are read.
class RecordingStore : public PropStore {
 public:
  // Records every key looked up; the list is mutable because text is const.
  std::optional<QString> text(const QString& key) const override {
    reads << key;
    return PropStore::text(key);
  }
  mutable QStringList reads;
};

// Renders the widget anew on each call, so it sees the current state.
QColor pixel(QWidget& w, int x, int y) { return w.grab().toImage().pixelColor(x, y); }

}  // namespace

// ---- maths ----

TEST(DialMath, LineWidthAndInnerRadius) {
  // The line width grows with the size (16 gives 1, 17 gives 2, 96 gives 4) and is clamped to the
  // int16 maximum.
  EXPECT_EQ(line_width(16), 1);
  EXPECT_EQ(line_width(17), 2);
  EXPECT_EQ(line_width(45), 2);
  EXPECT_EQ(line_width(96), 4);
  EXPECT_EQ(line_width(std::numeric_limits<int32_t>::max()), std::numeric_limits<int16_t>::max());

  DialFields f;
  f.Radius = 46;
  f.ShowBorder = true;
  // With Radius 46, widths 1, 3 and 4 give inner radii of 45, 44 and 44; without a border the
  // inner radius is the radius itself.
  const std::pair<int16_t, int32_t> border_cases[] = {{1, 45}, {3, 44}, {4, 44}};
  for (const auto& [width, r] : border_cases) {
    f.BorderWidth = width;
    EXPECT_EQ(inner_radius(f), r) << width;
  }
  f.ShowBorder = false;
  EXPECT_EQ(inner_radius(f), 46);
}

// Angle 0 points straight up and clockwise turns right; anticlockwise mirrors it; with a radius of
// 10 the shortened pi puts some points one pixel off, as in (56, 45) for 90 degrees.
TEST(DialMath, AnglePointWithTheShortenedPi) {
  DialFields f;
  f.XCenter = f.YCenter = 46;
  struct Case {
    bool clockwise;
    int32_t a;
    QPoint p;
  };
  const Case cases[] = {
      {true, 0, {46, 36}},   {true, 90, {56, 45}},  {true, 180, {46, 56}},
      {true, 270, {36, 46}}, {true, 45, {53, 38}},  {false, 0, {46, 36}},
      {false, 90, {36, 45}}, {false, 180, {45, 56}}, {false, 270, {56, 46}},
      {true, 360 + 90, {56, 45}}, {true, -270, {56, 46}},
  };
  for (const Case& c : cases) {
    f.Clockwise = c.clockwise;
    EXPECT_EQ(AnglePoint(f, 10, c.a), c.p) << c.clockwise << " " << c.a;
  }
  // The busy dialog's range.
  f.Clockwise = true;
  // An OffsetAngle of 228 moves angle 0 to the lower left, where the busy dialog's range starts.
  f.OffsetAngle = 228;
  EXPECT_EQ(AnglePoint(f, 45, 0), QPoint(12, 76));
  EXPECT_EQ(AnglePoint(f, 45, 270), QPoint(76, 79));
}

TEST(DialMath, FadeAndBlendColours) {
  DialFields f = defaults();
  struct Case {
    bool tricolor;
    float x;
    uint32_t colour;
  };
  // Tricolor fades start to middle over the first half and middle to end over the second: 0.25 is
  // halfway from 0xC0 to 0xFFFF, red (0xC0 + 0xFF) / 2 rounds to 0xE0, green 0x80. Two colours
  // fade start to end directly, so 0.25 gives red 0xC0 * 0.75 = 0x90 and green 0x30.
  const Case cases[] = {
      {true, 0, 0xC0},        {true, 0.25f, 0x80E0}, {true, 0.5f, 0xFFFF},
      {true, 0.75f, 0xE080},  {true, 1, 0xC000},     {false, 0.25f, 0x3090},
      {false, 0.5f, 0x6060},  {false, -1, 0xC0},     {false, 2, 0xC000},
      {true, std::numeric_limits<float>::quiet_NaN(), 0xC0},
      {false, std::numeric_limits<float>::quiet_NaN(), 0xC0},
  };
  for (const Case& c : cases) {
    f.Tricolor = c.tricolor;
    EXPECT_EQ(FadeColor(f, c.x), c.colour) << c.tricolor << " " << c.x;
  }
  EXPECT_EQ(BlendColor(0.5f, 0xFFFFFF, 0x000000), 0x808080u);  // 127.5 to the even 128
  EXPECT_EQ(BlendColor(0.5f, 0x010101, 0x020202), 0x020202u);  // 1.5 to 2
  // An infinite weight returns the first colour unchanged.
  EXPECT_EQ(BlendColor(std::numeric_limits<float>::infinity(), 1, 2), 1u);
}

TEST(DialMath, FractionAndValueAngle) {
  DialFields f = defaults();
  struct Case {
    int32_t min, max, value, span;
    float frac;
    int32_t angle;
  };
  // frac is (value - Min) / (Max - Min), clamped to 0..1 and 0 when there is no range; the angle
  // is that share of Span, so 75 of 150 over 270 gives 135.
  const Case cases[] = {
      {0, 100, 50, 360, 0.5f, 180},
      {0, 150, 75, 270, 0.5f, 135},
      {0, 150, 0, 270, 0, 0},
      {5, 5, 5, 360, 0, 0},           // no range
      {10, 5, 7, 360, 0, 0},          // Max below Min
      {0, 100, 1000, 270, 1, 270},    // stored value beyond Max: drawn at the end
      {0, 100, -50, 270, 0, 0},
      {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, 360, 0.5f, 180},
  };
  for (const Case& c : cases) {
    f.Min = c.min;
    f.Max = c.max;
    f.value = c.value;
    f.Span = c.span;
    EXPECT_EQ(frac(f), c.frac) << c.value;
    EXPECT_EQ(value_angle(turn_share(f, frac(f))), c.angle) << c.value;
  }
  // Span 0 must not divide by zero in either position function.
  f.Span = 0;
  EXPECT_EQ(fade_position(f, 0), 0);
  EXPECT_EQ(gradient_position(0, 0), 0);
  f.Span = 270;
  // 0.375 of a turn is 135 degrees, half of the 270-degree span.
  EXPECT_FLOAT_EQ(fade_position(f, 0.375f), 0.5f);
}

TEST(DialMath, TickAngles) {
  DialFields f = defaults();
  f.Span = 270;
  f.Max = 150;
  f.TickFrequency = 12;
  // The step is 12 * 270 / 150 = 21.6 degrees, rounded to the nearest degree: 22, 43, 65 and so
  // on; the 13th tick stands at 12 * 12 = 144, since 156 would pass 150.
  EXPECT_EQ(tick_angles(f),
            (std::vector<int32_t>{0, 22, 43, 65, 86, 108, 130, 151, 173, 194, 216, 238, 259}));

  f = defaults();
  // Over a full turn the tick at 360 falls on the one at 0 and is left out, giving 10 ticks and
  // not 11.
  EXPECT_EQ(tick_angles(f), (std::vector<int32_t>{0, 36, 72, 108, 144, 180, 216, 252, 288, 324}));

  struct Case {
    const char* what;
    std::function<void(DialFields&)> set;
    size_t count;
  };
  // Degenerate steps or ranges give no ticks, while steps finer than a degree are capped at one
  // tick a degree: 360 over a full turn, 271 over 270 counting both ends.
  const Case cases[] = {
      {"negative frequency", [](DialFields& d) { d.TickFrequency = -10; }, 0},
      {"Max below Min", [](DialFields& d) { d.Min = 50, d.Max = 10; }, 0},
      {"frequency 0", [](DialFields& d) { d.TickFrequency = 0; }, 0},
      {"Max equal to Min", [](DialFields& d) { d.Max = d.Min = 10; }, 0},
      {"NaN frequency",
       [](DialFields& d) { d.TickFrequency = std::numeric_limits<float>::quiet_NaN(); }, 0},
      {"every degree of a turn", [](DialFields& d) { d.TickFrequency = 0.1f; }, 360},
      {"step below the float spacing", [](DialFields& d) { d.TickFrequency = 1e-9f; }, 360},
      {"every degree of 270", [](DialFields& d) { d.TickFrequency = 0.01f, d.Span = 270; }, 271},
      {"Span far beyond a turn",
       [](DialFields& d) {
         d.Span = std::numeric_limits<int32_t>::max();
         d.TickFrequency = 7.0f * 100 / d.Span;  // about 7 degrees a tick
       },
       360},
  };
  for (const Case& c : cases) {
    DialFields d = defaults();
    c.set(d);
    EXPECT_EQ(tick_angles(d).size(), c.count) << c.what;
  }
}

TEST(DialMath, TickRadiiAndBoxes) {
  DialFields f = defaults();
  f.TickSize = 5;
  struct Case {
    int32_t style, position;
    TickRadii radii;
  };
  // From radius 40 with TickSize 5: inside 40 to 35, outside 40 to 45, centred 37.5 to 42.5
  // rounded to even as 38 and 42; the other styles use a single radius, and position 3 or style 5
  // gives none.
  const Case cases[] = {
      {1, 0, {40, 35}}, {1, 1, {40, 45}}, {1, 2, {38, 42}},  // 37.5 and 42.5 to even
      {2, 0, {38, 0}},  {3, 1, {42, 0}},  {4, 2, {40, 0}},   {1, 3, {0, 0}}, {5, 3, {0, 0}},
  };
  for (const Case& c : cases) {
    f.TickStyle = c.style;
    f.TickPosition = c.position;
    const TickRadii r = tick_radii(f, 40);
    EXPECT_EQ(r.r1, c.radii.r1) << c.style << "/" << c.position;
    EXPECT_EQ(r.r2, c.radii.r2) << c.style << "/" << c.position;
  }
  // The box spans half the size each way: (10, 20) with size 4 gives 8..12 by 18..22.
  const Box b = tick_box({10, 20}, 4);
  EXPECT_EQ(b.left, 8);
  EXPECT_EQ(b.top, 18);
  EXPECT_EQ(b.right, 12);
  EXPECT_EQ(b.bottom, 22);
  DialFields g;
  g.XCenter = g.YCenter = 46;
  g.Radius = 45;
  const Box fb = face_box(g);
  EXPECT_EQ(fb.left, 1);
  // The right edge is 92, one past the centre plus the radius.
  EXPECT_EQ(fb.right, 92);
}

TEST(DialMath, ValueText) {
  DialFields f = defaults();
  f.Max = 150;
  f.value = 75;
  EXPECT_EQ(value_text(f), "75");
  f.value = -3;
  EXPECT_EQ(value_text(f), "-3");
  f.value = 75;
  f.ShowValueAsPercent = true;
  // The percent is of the range: 75 of 0..150 is 50%; an empty range prints 0%.
  EXPECT_EQ(value_text(f), "50%");
  f.Max = f.Min = 0;
  EXPECT_EQ(value_text(f), "0%");
}

TEST(DialColor, RealColorResolvesSystemColours) {
  const QPalette pal = QGuiApplication::palette();
  EXPECT_EQ(RealColor(kButtonFace, pal), from_qcolor(pal.color(QPalette::Button)));
  EXPECT_EQ(RealColor(kButtonText, pal), from_qcolor(pal.color(QPalette::ButtonText)));
  // 0x80000005 maps to Base and 0x8000000D to Highlight; a plain colour passes unchanged and an
  // unknown reference gives 0.
  EXPECT_EQ(RealColor(int32_t(0x80000005u), pal), from_qcolor(pal.color(QPalette::Base)));
  EXPECT_EQ(RealColor(int32_t(0x8000000Du), pal), from_qcolor(pal.color(QPalette::Highlight)));
  EXPECT_EQ(RealColor(0xC0C0C0, pal), 0xC0C0C0u);
  EXPECT_EQ(RealColor(int32_t(0x80000063u), pal), 0u);  // no such system colour
  EXPECT_EQ(to_qcolor(0x3090), QColor(0x90, 0x30, 0));
}

// ---- assignment rules ----

class DialRules : public ::testing::Test {
 protected:
  // Each test starts from the defaults with Radius 46, and the count is reset so only the test's
  // own assignments count.
  void SetUp() override {
    dial.UserControl_InitProperties();
    dial.set_Radius(46);
    dial.repaints = 0;
  }
  CountingDial dial;
};

TEST_F(DialRules, AssignmentTable) {
  using Dial = CountingDial;
  struct Case {
    const char* what;
    std::function<void(Dial&)> setup;
    std::function<void(Dial&)> assign;
    std::function<bool(const Dial&)> check;
    int repaints;
    QStringList notices;
  };
  const auto none = [](Dial&) {};
  // Span wraps into a turn, keeping 360 and raising anything below 45 to 45 (400 ends at 45 like
  // 30); OffsetAngle wraps into 0..359, int32 minimum giving 232; value is clamped into Min..Max,
  // and to Max when Max is below Min; Min is kept at 0 or above without re-clamping value, and Max
  // may fall below Min.
  const Case cases[] = {
      {"Span -90", none, [](Dial& d) { d.set_Span(-90); }, [](const Dial& d) { return d.Span() == 270; }, 1, {"Span"}},
      {"Span 720", none, [](Dial& d) { d.set_Span(720); }, [](const Dial& d) { return d.Span() == 360; }, 1, {"Span"}},
      {"Span 400", none, [](Dial& d) { d.set_Span(400); }, [](const Dial& d) { return d.Span() == 45; }, 1, {"Span"}},
      {"Span 0", none, [](Dial& d) { d.set_Span(0); }, [](const Dial& d) { return d.Span() == 45; }, 1, {"Span"}},
      {"Span 30", none, [](Dial& d) { d.set_Span(30); }, [](const Dial& d) { return d.Span() == 45; }, 1, {"Span"}},
      {"Span -360", none, [](Dial& d) { d.set_Span(-360); }, [](const Dial& d) { return d.Span() == 45; }, 1, {"Span"}},
      {"OffsetAngle -30", none, [](Dial& d) { d.set_OffsetAngle(-30); }, [](const Dial& d) { return d.OffsetAngle() == 330; }, 1, {"OffsetAngle"}},
      {"OffsetAngle 360", none, [](Dial& d) { d.set_OffsetAngle(360); }, [](const Dial& d) { return d.OffsetAngle() == 0; }, 1, {"OffsetAngle"}},
      {"OffsetAngle 725", none, [](Dial& d) { d.set_OffsetAngle(725); }, [](const Dial& d) { return d.OffsetAngle() == 5; }, 1, {"OffsetAngle"}},
      {"OffsetAngle lowest", none, [](Dial& d) { d.set_OffsetAngle(std::numeric_limits<int32_t>::min()); }, [](const Dial& d) { return d.OffsetAngle() == 232; }, 1, {"OffsetAngle"}},
      {"value above Max", none, [](Dial& d) { d.set_value(500); }, [](const Dial& d) { return d.value() == 100; }, 1, {"Value"}},
      {"value below Min", [](Dial& d) { d.set_Min(10); }, [](Dial& d) { d.set_value(3); }, [](const Dial& d) { return d.value() == 10; }, 1, {"Value"}},
      {"value with Max below Min", [](Dial& d) { d.set_Min(10), d.set_Max(5); }, [](Dial& d) { d.set_value(12); }, [](const Dial& d) { return d.value() == 5; }, 1, {"Value"}},
      {"Min -5", none, [](Dial& d) { d.set_Min(-5); }, [](const Dial& d) { return d.Min() == 0; }, 1, {"Min"}},
      {"Min does not re-clamp value", none, [](Dial& d) { d.set_Min(80); }, [](const Dial& d) { return d.value() == 50; }, 1, {"Min"}},
      {"Max below Min", [](Dial& d) { d.set_Min(10); }, [](Dial& d) { d.set_Max(-4); }, [](const Dial& d) { return d.Max() == -4; }, 1, {"Max"}},
      {"BorderWidth 0", none, [](Dial& d) { d.set_BorderWidth(0); }, [](const Dial& d) { return d.BorderWidth() == 1; }, 1, {"BorderWidth"}},
      {"BorderWidth 60", [](Dial& d) { d.set_AutoSize(false); }, [](Dial& d) { d.set_BorderWidth(60); }, [](const Dial& d) { return d.BorderWidth() == 45; }, 1, {"BorderWidth"}},
      {"BorderWidth, Radius 1", [](Dial& d) { d.set_AutoSize(false), d.set_Radius(1); }, [](Dial& d) { d.set_BorderWidth(5); }, [](const Dial& d) { return d.BorderWidth() == 1; }, 1, {"BorderWidth"}},
      {"BorderWidth without border", [](Dial& d) { d.set_ShowBorder(false); }, [](Dial& d) { d.set_BorderWidth(3); }, [](const Dial& d) { return d.BorderWidth() == 3; }, 0, {"BorderWidth"}},
      {"TickWidth 0", none, [](Dial& d) { d.set_TickWidth(0); }, [](const Dial& d) { return d.TickWidth() == 1; }, 0, {"TickWidth"}},
      {"TickWidth -3 with ticks", [](Dial& d) { d.set_TickStyle(1); }, [](Dial& d) { d.set_TickWidth(-3); }, [](const Dial& d) { return d.TickWidth() == 1; }, 1, {"TickWidth"}},
      {"ShowArc False", [](Dial& d) { d.set_ShowNeedle(false); }, [](Dial& d) { d.set_ShowArc(false); }, [](const Dial& d) { return !d.ShowArc() && d.ShowNeedle(); }, 1, {"ShowNeedle", "ShowArc"}},
      {"ShowNeedle False", [](Dial& d) { d.set_ShowNeedle(true), d.set_ShowArc(false); }, [](Dial& d) { d.set_ShowNeedle(false); }, [](const Dial& d) { return d.ShowArc() && !d.ShowNeedle(); }, 1, {"ShowArc", "ShowNeedle"}},
      {"ShowValueAsPercent True", none, [](Dial& d) { d.set_ShowValueAsPercent(true); }, [](const Dial& d) { return d.ShowValue(); }, 1, {"ShowValueAsPercent"}},
      {"ShowValueAsPercent False", none, [](Dial& d) { d.set_ShowValueAsPercent(false); }, [](const Dial& d) { return !d.ShowValue(); }, 0, {"ShowValueAsPercent"}},
      {"ShowZeroLine off the minimum", none, [](Dial& d) { d.set_ShowZeroLine(true); }, [](const Dial& d) { return d.ShowZeroLine(); }, 0, {"ShowZeroLine"}},
      {"ShowZeroLine at the minimum", [](Dial& d) { d.set_value(0); }, [](Dial& d) { d.set_ShowZeroLine(true); }, [](const Dial& d) { return d.ShowZeroLine(); }, 1, {"ShowZeroLine"}},
      {"ShowBorder", none, [](Dial& d) { d.set_ShowBorder(false); }, [](const Dial& d) { return !d.ShowBorder(); }, 1, {"Border"}},
      {"TextColor hidden", none, [](Dial& d) { d.set_TextColor(5); }, [](const Dial& d) { return d.TextColor() == 5; }, 0, {"TextColor"}},
      {"TextColor shown", [](Dial& d) { d.set_ShowValue(true); }, [](Dial& d) { d.set_TextColor(5); }, [](const Dial& d) { return d.TextColor() == 5; }, 1, {"TextColor"}},
      {"TextShadowColor without shadow", [](Dial& d) { d.set_ShowValue(true); }, [](Dial& d) { d.set_TextShadowColor(5); }, [](const Dial& d) { return d.TextShadowColor() == 5; }, 0, {"TextShadowColor"}},
      {"TextShadowXOffset with shadow", [](Dial& d) { d.set_ShowValue(true), d.set_TextShadow(true); }, [](Dial& d) { d.set_TextShadowXOffset(3); }, [](const Dial& d) { return d.TextShadowXOffset() == 3; }, 1, {"TextShadowXOffset"}},
      {"BorderColor", none, [](Dial& d) { d.set_BorderColor(7); }, [](const Dial& d) { return d.BorderColor() == 7; }, 1, {"BorderColor"}},
      {"CircleColor without face", [](Dial& d) { d.set_ShowCircle(false); }, [](Dial& d) { d.set_CircleColor(7); }, [](const Dial& d) { return d.CircleColor() == 7; }, 0, {"CircleColor"}},
      {"NeedleColor without needle", none, [](Dial& d) { d.set_NeedleColor(7); }, [](const Dial& d) { return d.NeedleColor() == 7; }, 0, {"NeedleColor"}},
      {"StartColor reference", none, [](Dial& d) { d.set_StartColor(kButtonFace); }, [](const Dial& d) { return d.fields().StartRGB == button_face(); }, 1, {"StartColor"}},
      {"EndColor with gradient", none, [](Dial& d) { d.set_EndColor(0x123456); }, [](const Dial& d) { return d.fields().EndRGB == 0x123456u; }, 1, {"EndColor"}},
      {"EndColor plain arc", [](Dial& d) { d.set_Gradient(false); }, [](Dial& d) { d.set_EndColor(kButtonFace); }, [](const Dial& d) { return d.fields().EndRGB == button_face(); }, 0, {"EndColor"}},
      {"MidColor two colours", [](Dial& d) { d.set_Tricolor(false); }, [](Dial& d) { d.set_MidColor(1); }, [](const Dial& d) { return d.fields().MidRGB == 1u; }, 0, {"MidColor"}},
      {"MidColor tricolor fade", [](Dial& d) { d.set_Gradient(false), d.set_Fade(true); }, [](Dial& d) { d.set_MidColor(1); }, [](const Dial& d) { return d.fields().MidRGB == 1u; }, 1, {"MidColor"}},
      {"Tricolor plain arc", [](Dial& d) { d.set_Gradient(false); }, [](Dial& d) { d.set_Tricolor(false); }, [](const Dial& d) { return !d.Tricolor(); }, 0, {"Tricolor"}},
      {"TickColor without ticks", none, [](Dial& d) { d.set_TickColor(3); }, [](const Dial& d) { return d.TickColor() == 3; }, 0, {"TickColor"}},
      {"TickFrequency unchecked", [](Dial& d) { d.set_TickStyle(2); }, [](Dial& d) { d.set_TickFrequency(-5); }, [](const Dial& d) { return d.TickFrequency() == -5; }, 1, {"TickFrequency"}},
      {"TickStyle", none, [](Dial& d) { d.set_TickStyle(3); }, [](const Dial& d) { return d.TickStyle() == 3; }, 1, {"TickStyle"}},
      {"TickSize without ticks", none, [](Dial& d) { d.set_TickSize(8); }, [](const Dial& d) { return d.TickSize() == 8; }, 0, {"TickSize"}},
      {"TickPosition with ticks", [](Dial& d) { d.set_TickStyle(1); }, [](Dial& d) { d.set_TickPosition(2); }, [](const Dial& d) { return d.TickPosition() == 2; }, 1, {"TickPosition"}},
      {"Radius unchecked", none, [](Dial& d) { d.set_Radius(-9); }, [](const Dial& d) { return d.Radius() == -9; }, 1, {"Radius"}},
      {"XCenter", none, [](Dial& d) { d.set_XCenter(12); }, [](const Dial& d) { return d.XCenter() == 12; }, 1, {"XCenter"}},
      {"Clockwise", none, [](Dial& d) { d.set_Clockwise(false); }, [](const Dial& d) { return !d.Clockwise(); }, 1, {"Clockwise"}},
      {"AutoSize False", none, [](Dial& d) { d.set_AutoSize(false); }, [](const Dial& d) { return !d.AutoSize(); }, 0, {"AutoSize"}},
      {"MaskColor", none, [](Dial& d) { d.set_MaskColor(9); }, [](const Dial& d) { return d.MaskColor() == 9; }, 0, {"MaskColor"}},
      {"UseMask", none, [](Dial& d) { d.set_UseMask(true); }, [](const Dial& d) { return d.UseMask(); }, 0, {"UseMask"}},
      {"UseMask False under AutoMask", [](Dial& d) { d.set_AutoMask(true); }, [](Dial& d) { d.set_UseMask(false); }, [](const Dial& d) { return d.UseMask(); }, 0, {"UseMask"}},
      {"Inset", none, [](Dial& d) { d.set_Inset(true); }, [](const Dial& d) { return d.Inset(); }, 0, {"Inset"}},
      {"AutoMask", [](Dial& d) { d.set_BackColor(0x00FF00); }, [](Dial& d) { d.set_AutoMask(true); }, [](const Dial& d) { return d.UseMask() && d.MaskColor() == 0x00FF00; }, 1, {"AutoMask"}},
      {"BackColor under AutoMask", [](Dial& d) { d.set_AutoMask(true); }, [](Dial& d) { d.set_BackColor(0x0000FF); }, [](const Dial& d) { return d.MaskColor() == 0x0000FF; }, 1, {"BackColor"}},
      {"BackColor", none, [](Dial& d) { d.set_BackColor(0x0000FF); }, [](const Dial& d) { return d.MaskColor() == 0 && d.BackColor() == 0x0000FF; }, 1, {"BackColor"}},
      {"Font", none, [](Dial& d) { d.set_Font(QFont("Sans", 15)); }, [](const Dial& d) { return d.Font().pointSize() == 15; }, 1, {"Font"}},
  };
  for (const Case& c : cases) {
    // A fresh dial for each case; PropertyChanged is connected after the setup so only the
    // assignment's notices are recorded.
    CountingDial d;
    d.UserControl_InitProperties();
    d.set_Radius(46);
    c.setup(d);
    d.repaints = 0;
    QStringList got;
    QObject::connect(&d, &bkCProg::PropertyChanged, [&got](const QString& k) { got << k; });
    c.assign(d);
    EXPECT_TRUE(c.check(d)) << c.what;
    EXPECT_EQ(d.repaints, c.repaints) << c.what;
    EXPECT_EQ(got, c.notices) << c.what;
  }
}

// A resolved colour keeps its RGB when the palette changes, until RecheckColors resolves it again
// without repainting.
TEST_F(DialRules, RecheckColorsResolvesAgainWithoutRepaint) {
  dial.set_StartColor(kButtonFace);
  dial.repaints = 0;
  QPalette pal = QGuiApplication::palette();
  const QPalette old = pal;
  pal.setColor(QPalette::Button, QColor(1, 2, 3));
  QGuiApplication::setPalette(pal);
  // 0x030201 is QColor(1, 2, 3) in the dial's packing, with red in the low byte.
  EXPECT_NE(dial.fields().StartRGB, 0x030201u);
  dial.RecheckColors();
  EXPECT_EQ(dial.fields().StartRGB, 0x030201u);
  EXPECT_EQ(dial.repaints, 0);
  // The palette is application-wide, so it is restored for the tests that follow.
  QGuiApplication::setPalette(old);
}

TEST_F(DialRules, EmptyPictureClearsTheBackgroundPicture) {
  QImage face(20, 10, QImage::Format_RGB32);
  face.fill(Qt::red);
  dial.resize(40, 40);
  dial.show();
  dial.set_Picture(face);
  // The background picture is stretched to the control's size, while Image keeps the original 20
  // by 10.
  EXPECT_EQ(dial.background_picture().size(), QSize(40, 40));  // stretched to the inner size
  EXPECT_EQ(dial.Image().size(), QSize(20, 10));
  dial.AutoSizeToPicture();
  QApplication::processEvents();
  EXPECT_EQ(dial.size(), QSize(20, 10));

  dial.set_Picture(QImage());
  EXPECT_TRUE(dial.background_picture().isNull());
  // With the picture cleared, AutoSizeToPicture leaves the size as it was.
  dial.AutoSizeToPicture();
  QApplication::processEvents();
  EXPECT_EQ(dial.size(), QSize(20, 10));
}

// ---- geometry that follows the size ----

TEST(DialSize, SizeCircleFollowsTheControl) {
  struct Case {
    QSize size;
    int16_t border;
    int32_t style, position;
    int16_t tick;
    bool inset;
    int32_t x, y, radius;
  };
  // The centre is half the size (93 gives 46), and the radius is the shorter half-side less the
  // border and any outside or centred ticks: 120 by 60 gives 29 from the 30 half-height; Inset
  // moves the centre and the radius in by 1.
  const Case cases[] = {
      {{93, 93}, 1, 0, 0, 4, false, 46, 46, 45},
      {{93, 93}, 1, 1, 1, 4, false, 46, 46, 42},
      {{93, 93}, 1, 1, 2, 6, false, 46, 46, 43},  // 46 - 3
      {{93, 93}, 3, 1, 2, 4, false, 46, 46, 44},  // TickSize / 2 not above h = 2
      {{93, 93}, 4, 0, 0, 4, false, 46, 46, 44},
      {{120, 60}, 1, 0, 0, 4, false, 60, 30, 29},
      {{60, 120}, 1, 0, 0, 4, false, 30, 60, 29},
      {{93, 93}, 1, 0, 0, 4, true, 45, 45, 44},
  };
  for (const Case& c : cases) {
    bkCProg d;
    d.UserControl_InitProperties();
    // A large starting radius shows that UserControl_Resize sets the radius instead of keeping it.
    d.set_Radius(200);
    d.set_BorderWidth(c.border);
    d.set_TickStyle(c.style);
    d.set_TickPosition(c.position);
    d.set_TickSize(c.tick);
    d.set_Inset(c.inset);
    d.resize(c.size);
    d.UserControl_Resize();
    EXPECT_EQ(d.XCenter(), c.x) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(d.YCenter(), c.y) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(d.Radius(), c.radius) << c.size.width() << "x" << c.size.height() << " " << c.border;
  }
}

// ---- persistence ----

TEST(DialPersistence, NewInstanceWritesOnlyItsGeometry) {
  QWidget container;
  bkCProg d(&container);
  d.UserControl_InitProperties();
  // The window's own state starts as Table 2's defaults expect.
  d.set_BackColor(kButtonFace);
  d.set_MaskColor(kButtonFace);
  PropStore s;
  d.UserControl_WriteProperties(s);
  // The geometry starts at 0, away from its defaults, so only these three keys are written; once
  // set to 50, 50 and 25 they equal the defaults and nothing is written.
  EXPECT_EQ(s.keys(), (QStringList{"XCenter", "YCenter", "Radius"}));  // 0 each, not the defaults

  d.set_XCenter(50);
  d.set_YCenter(50);
  d.set_Radius(25);
  PropStore t;
  d.UserControl_WriteProperties(t);
  EXPECT_TRUE(t.empty()) << t.to_text().toStdString();
}

TEST(DialPersistence, ReadsInItsOrder) {
  RecordingStore s;
  bkCProg d;
  d.UserControl_ReadProperties(s);
  // The read order differs from the write order: Max is read before Min, AutoMask comes last, and
  // TickStyle and TickPosition are read before Font.
  const QStringList expected{
      "Max", "Min", "Value", "BackColor", "StartColor", "MidColor", "EndColor", "CircleColor",
      "BorderColor", "TextColor", "NeedleColor", "TextShadowColor", "TickColor", "MaskColor",
      "Tricolor", "Fade", "Border", "Clockwise", "ShowZeroLine", "Gradient", "ShowValue",
      "TextShadow", "AutoSize", "ShowNeedle", "ShowArc", "ShowCircle", "ShowValueAsPercent",
      "OffsetAngle", "Span", "BorderWidth", "TickSize", "TickFrequency", "TickWidth", "XCenter",
      "YCenter", "Radius", "TextOffsetX", "TextOffsetY", "TextShadowXOffset", "TextShadowYOffset",
      "TickStyle", "TickPosition", "Font", "Picture", "MaskPicture", "Inset", "UseMask",
      "AutoMask"};
  EXPECT_EQ(s.reads, expected);
}

TEST(DialPersistence, WritesInItsOrderAndReadsBack) {
  QImage pic(8, 8, QImage::Format_RGB32);
  pic.fill(Qt::blue);
  bkCProg a;
  a.UserControl_InitProperties();
  a.set_Min(1);
  a.set_Max(90);
  a.set_value(20);
  a.set_BackColor(11);
  a.set_StartColor(12);
  a.set_MidColor(13);
  a.set_EndColor(14);
  a.set_CircleColor(15);
  a.set_BorderColor(16);
  a.set_TextColor(17);
  a.set_NeedleColor(18);
  a.set_TextShadowColor(19);
  a.set_TickColor(20);
  a.set_MaskColor(21);
  a.set_Tricolor(false);
  a.set_Fade(true);
  a.set_ShowBorder(false);
  a.set_Clockwise(false);
  a.set_ShowZeroLine(true);
  a.set_Gradient(false);
  a.set_TextShadow(true);
  a.set_AutoSize(false);
  a.set_ShowNeedle(true);
  a.set_ShowArc(false);
  a.set_ShowCircle(false);
  a.set_ShowValueAsPercent(true);
  a.set_AutoMask(true);
  a.set_OffsetAngle(30);
  a.set_Span(200);
  a.set_Radius(40);
  a.set_BorderWidth(3);
  a.set_TickSize(6);
  a.set_TickFrequency(7.5f);
  a.set_TickWidth(2);
  a.set_XCenter(47);
  a.set_YCenter(48);
  a.set_TextOffsetX(-2);
  a.set_TextOffsetY(3);
  a.set_TextShadowXOffset(2);
  a.set_TextShadowYOffset(-1);
  a.set_Font(QFont("Serif", 13));
  a.set_Picture(pic);
  a.set_MaskPicture(pic);
  a.set_TickStyle(4);
  a.set_TickPosition(1);
  a.set_Inset(true);
  a.set_UseMask(true);

  PropStore s;
  a.UserControl_WriteProperties(s);
  const QStringList expected{
      "Min", "Max", "Value", "BackColor", "StartColor", "MidColor", "EndColor", "CircleColor",
      "BorderColor", "TextColor", "NeedleColor", "TextShadowColor", "TickColor", "MaskColor",
      "Tricolor", "Fade", "Border", "Clockwise", "ShowZeroLine", "Gradient", "ShowValue",
      "TextShadow", "AutoSize", "ShowNeedle", "ShowArc", "ShowCircle", "ShowValueAsPercent",
      "AutoMask", "OffsetAngle", "Span", "BorderWidth", "TickSize", "TickFrequency", "TickWidth",
      "XCenter", "YCenter", "Radius", "TextOffsetX", "TextOffsetY", "TextShadowXOffset",
      "TextShadowYOffset", "Font", "Picture", "MaskPicture", "TickStyle", "TickPosition", "Inset",
      "UseMask"};
  EXPECT_EQ(s.keys(), expected);
  // Geometry and offsets are stored in twips at 15 per pixel: 47 gives 705 and -1 gives -15.
  EXPECT_EQ(s.text("XCenter"), "705");
  EXPECT_EQ(s.text("TextShadowYOffset"), "-15");

  PropStore doc;
  ASSERT_TRUE(doc.read_text(s.to_text()));
  bkCProg b;
  b.UserControl_ReadProperties(doc);
  PropStore again;
  b.UserControl_WriteProperties(again);
  // Rewriting what was read gives the same text, so every stored value survives the trip.
  EXPECT_EQ(again.to_text(), s.to_text());
  EXPECT_EQ(b.fields().StartRGB, 12u);
  EXPECT_EQ(b.fields().TextShadowYOffset, -1);
  EXPECT_EQ(b.BackColor(), 11);
  // AutoMask is applied after all the reads, copying BackColor 11 over the stored MaskColor 21.
  EXPECT_EQ(b.MaskColor(), 11);  // AutoMask made it the background colour
  EXPECT_EQ(b.Font().family(), "Serif");
  EXPECT_EQ(b.Picture().size(), QSize(8, 8));
  EXPECT_EQ(b.MaskPicture().size(), QSize(8, 8));
  EXPECT_TRUE(b.Inset());
  EXPECT_TRUE(b.UseMask());
}

TEST(DialPersistence, ReadingTakesValuesUncheckedAndEndsWithAutoMask) {
  PropStore s;
  // Reading assigns the fields directly, skipping the setters' clamps, so span 10 and value 500
  // stand; xcenter 712.5 twips becomes 712 / 15 = 47 pixels.
  ASSERT_TRUE(s.read_text("span=10\nvalue=500\noffsetangle=-30\nborderwidth=0\nxcenter=712.5\n"));
  CountingDial d;
  QStringList got;
  QObject::connect(&d, &bkCProg::PropertyChanged, [&got](const QString& k) { got << k; });
  d.UserControl_ReadProperties(s);
  EXPECT_EQ(d.Span(), 10);
  EXPECT_EQ(d.value(), 500);
  EXPECT_EQ(d.OffsetAngle(), -30);
  EXPECT_EQ(d.BorderWidth(), 0);
  EXPECT_EQ(d.XCenter(), 47);
  // The single repaint and the single notice both come from AutoMask, applied at the end.
  EXPECT_EQ(d.repaints, 1);
  EXPECT_EQ(got, QStringList{"AutoMask"});
}

TEST(DialPersistence, BusyDialogSettings) {
  const PropStore s = bkCProg1_settings();
  bkCProg d;
  d.UserControl_ReadProperties(s);
  EXPECT_EQ(d.Max(), 150);
  EXPECT_EQ(d.value(), 0);
  EXPECT_EQ(d.OffsetAngle(), 228);
  EXPECT_EQ(d.Span(), 270);
  EXPECT_EQ(d.TickFrequency(), 12.0f);
  EXPECT_EQ(d.XCenter(), 47);
  EXPECT_EQ(d.YCenter(), 47);
  EXPECT_EQ(d.Radius(), 46);
  EXPECT_TRUE(d.ShowNeedle());
  EXPECT_FALSE(d.ShowArc());
  EXPECT_FALSE(d.ShowCircle());
  EXPECT_TRUE(d.UseMask());
  EXPECT_EQ(d.MaskColor(), 0);
  EXPECT_EQ(d.StartColor(), 0);
  EXPECT_EQ(d.fields().EndRGB, 0u);
  EXPECT_EQ(d.Font().family(), QStringLiteral("宋体"));
  EXPECT_EQ(d.Font().pointSizeF(), 9.0);
  EXPECT_EQ(d.Picture().size(), QSize(200, 198));
  EXPECT_EQ(d.MaskPicture().size(), QSize(200, 198));
}

// ---- drawing ----

class DialDrawing : public ::testing::Test {
 protected:
  // A white background and a 93 by 93 dial inside a shown panel, so grabs draw real pixels.
  void SetUp() override {
    dial.UserControl_InitProperties();
    dial.set_BackColor(0xFFFFFF);
    dial.resize(93, 93);
    panel.resize(93, 93);
    panel.show();
  }
  // Reads a document of stored settings over the defaults, as a window load does.
  void read(const QByteArray& doc) {
    PropStore s;
    // The white background is read first, so a document may still override it.
    ASSERT_TRUE(s.read_text("backcolor=16777215\n" + doc));
    dial.UserControl_ReadProperties(s);
    dial.UserControl_Resize();
  }
  QWidget panel;
  bkCProg dial{&panel};
};

TEST_F(DialDrawing, DefaultDialDrawsFaceArcAndBorder) {
  read("");
  // Face in the button face colour above the value, the arc from 12 o'clock clockwise to 6.
  const QColor arc = pixel(dial, 70, 46);  // about a quarter along the gradient: 80E0 hex
  EXPECT_NEAR(arc.red(), 0xE0, 8);
  EXPECT_NEAR(arc.green(), 0x80, 8);
  EXPECT_EQ(arc.blue(), 0);
  // At 270 degrees, past the value of 50 on a full turn, the face shows and not the arc.
  EXPECT_EQ(from_qcolor(pixel(dial, 20, 46)), button_face());
  EXPECT_EQ(pixel(dial, 46, 1), QColor(Qt::black));  // border circle
  EXPECT_EQ(pixel(dial, 0, 0), QColor(Qt::white));   // background outside the dial
}

TEST_F(DialDrawing, FaceInTheBackgroundColourIsNotDrawn) {
  // A face in the background colour and no arc leave both points white.
  read("circlecolor=16777215\nshowarc=False\n");
  EXPECT_EQ(pixel(dial, 20, 46), QColor(Qt::white));
  EXPECT_EQ(pixel(dial, 70, 46), QColor(Qt::white));
}

TEST_F(DialDrawing, NeedleTakesTheFadeColourWithoutArc) {
  read("showarc=False\nshowneedle=True\nfade=True\ngradient=False\nvalue=100\ncirclecolor=16777215\n");
  // value at Max: the needle points back up at 12 o'clock in the end colour.
  EXPECT_EQ(from_qcolor(pixel(dial, 46, 20)), 0xC000u);
}

TEST_F(DialDrawing, RepaintCompletesOnStoredSettingsWithoutAValue) {
  struct Case {
    const char* what;
    QByteArray doc;
  };
  // Each document has a degenerate value that could loop, divide by zero or overflow; drawing must
  // still finish within the thread CPU budget scaled by kCostScale.
  const Case cases[] = {
      {"TickFrequency 0", "tickstyle=1\ntickfrequency=0\n"},
      {"TickFrequency NaN", "tickstyle=2\ntickfrequency=nan\n"},
      {"tiny TickFrequency", "tickstyle=3\ntickfrequency=1e-30\n"},
      {"Max equal to Min", "tickstyle=1\nmax=0\nshowvalue=True\nshowvalueaspercent=True\n"},
      {"Span 0", "span=0\nfade=True\ntickstyle=1\n"},
      {"value beyond Max", "value=2000000000\ngradient=True\nspan=270\n"},
      {"Span far beyond a turn", "span=2147483647\ntickstyle=4\nshowarc=False\n"},
      {"huge radius", "autosize=False\nradius=30000000000\ntickstyle=5\nshowvalue=True\n"},
      {"negative Span", "span=-100000\ntickstyle=1\ntickfrequency=-10\n"},
  };
  for (const Case& c : cases) {
    const double cpu0 = testsupport::thread_cpu_ms();  // the cost, not the machine's load
    read(c.doc);
    dial.grab();
    EXPECT_LT(testsupport::thread_cpu_ms() - cpu0, 2000 * testsupport::kCostScale) << c.what;
  }
}

TEST_F(DialDrawing, SpanZeroDrawsTheStartColour) {
  read("span=0\nfade=True\ngradient=False\nstartcolor=255\ncirclecolor=16777215\n");
  // c is 0: one line at dial angle 0, straight up, in the start colour.
  EXPECT_EQ(from_qcolor(pixel(dial, 46, 20)), 0xFFu);
  read("span=0\nfade=False\ngradient=True\nstartcolor=255\ncirclecolor=16777215\n");
  EXPECT_EQ(from_qcolor(pixel(dial, 46, 20)), 0xFFu);
}

TEST_F(DialDrawing, AutoMaskMakesTheBackgroundSeeThrough) {
  // With AutoMask the white background becomes the mask colour and the mask picture is the
  // background picture, so white pixels drop out of the mask and the red face stays in.
  read("automask=True\nshowarc=False\nshowneedle=True\ncirclecolor=255\n");
  EXPECT_TRUE(dial.UseMask());
  EXPECT_EQ(dial.MaskColor(), 0xFFFFFF);
  EXPECT_EQ(dial.mask_picture().size(), QSize(93, 93));
  EXPECT_EQ(dial.background_picture(), dial.mask_picture());
  EXPECT_FALSE(dial.mask().contains(QPoint(0, 0)));   // white background
  EXPECT_TRUE(dial.mask().contains(QPoint(46, 30)));  // red face
}

TEST(DialRender, BusyDialogDial) {
  QWidget panel;
  // The panel is painted green so masked corners show the panel through the dial.
  panel.resize(612, 95);
  QPalette pal = panel.palette();
  pal.setColor(QPalette::Window, QColor(0x40, 0x80, 0x40));
  panel.setPalette(pal);
  panel.setAutoFillBackground(true);
  bkCProg* dial = make_bkCProg1(&panel);
  panel.show();
  QApplication::processEvents();

  EXPECT_EQ(dial->objectName(), "bkCProg1");
  EXPECT_EQ(dial->geometry(), QRect(24, 0, 93, 93));
  EXPECT_EQ(dial->XCenter(), 46);  // AutoSize has taken over from the stored geometry
  EXPECT_EQ(dial->Radius(), 45);

  const QImage shot = panel.grab().toImage();
  EXPECT_EQ(shot.pixelColor(24, 0), QColor(0x40, 0x80, 0x40));  // masked corner
  EXPECT_EQ(shot.pixelColor(24 + 92, 92), QColor(0x40, 0x80, 0x40));
  EXPECT_NE(shot.pixelColor(24 + 46, 20), QColor(0x40, 0x80, 0x40));  // face
  // The needle at value 0 points at the range's start, lower left.
  const QPoint start = AnglePoint(dial->fields(), 30, 0);
  EXPECT_LT(shot.pixelColor(24 + start.x(), start.y()).lightness(), 60);
}

// Whether a pixel within one of p has colour c: lines end on truncated pixels.
bool colour_near(const QImage& img, QPoint p, QColor c) {
  // Checks the 3 by 3 pixels around p, since a line's end pixel can fall one away after
  // truncation.
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (img.pixelColor(p + QPoint(dx, dy)) == c) return true;
  return false;
}

TEST(DialRender, FullFeaturedDial) {
  QWidget panel;
  panel.resize(200, 200);
  bkCProg dial(&panel);
  dial.UserControl_InitProperties();
  dial.setGeometry(0, 0, 200, 200);
  dial.set_BackColor(0xFFFFFF);
  dial.set_Span(270);
  dial.set_OffsetAngle(225);
  dial.set_Max(150);
  dial.set_value(100);
  dial.set_TickStyle(1);
  dial.set_TickPosition(1);
  dial.set_TickFrequency(15);
  dial.set_BorderWidth(2);
  dial.set_ShowNeedle(true);
  dial.set_NeedleColor(0);
  dial.set_ShowValueAsPercent(true);
  dial.set_TextColor(0);
  dial.set_TextShadow(true);
  dial.set_TextOffsetY(30);
  panel.show();
  QApplication::processEvents();
  const QImage shot = panel.grab().toImage();
  const DialFields& f = dial.fields();
  // Outside ticks of 4 pixels take the radius from 100 down to 96.
  ASSERT_EQ(f.Radius, 96) << "outside ticks of 4 pixels inside the 100-pixel half side";
  const int32_t r = inner_radius(f);
  const QColor white(Qt::white), black(Qt::black);

  // Value 100 of 150 over 270 degrees: the needle half way along the range, straight up-right.
  const int32_t va = value_angle(turn_share(f, frac(f)));
  ASSERT_EQ(va, 180);
  EXPECT_EQ(shot.pixelColor(AnglePoint(f, r / 2, va)), black) << "needle";
  // The arc below the value blends from the start colour through the middle one.
  for (int32_t a : {20, 90, 150}) {
    const QColor want = to_qcolor(FadeColor(f, gradient_position(a, f.Span)));
    const QColor got = shot.pixelColor(AnglePoint(f, r * 2 / 3, a));
    EXPECT_NEAR(got.red(), want.red(), 12) << a;
    EXPECT_NEAR(got.green(), want.green(), 12) << a;
    EXPECT_EQ(got.blue(), 0) << a;
  }
  // Above the value the face; outside the range, straight down, the background.
  EXPECT_EQ(from_qcolor(shot.pixelColor(AnglePoint(f, r * 2 / 3, 225))), button_face());
  EXPECT_EQ(shot.pixelColor(AnglePoint(f, r * 3 / 4, 315)), white);
  // The border arc, and the tick lines outside it: one at each 15 of the value, none between.
  EXPECT_TRUE(colour_near(shot, AnglePoint(f, f.Radius, 100), black)) << "border";
  const std::vector<int32_t> ticks = tick_angles(f);
  // 150 / 15 = 10 steps, so 11 ticks including both ends.
  ASSERT_EQ(ticks.size(), 11u);
  for (int32_t t : ticks) EXPECT_TRUE(colour_near(shot, AnglePoint(f, r + 3, t), black)) << "tick at " << t;
  // Halfway between the first two ticks, just outside the border, nothing is drawn.
  EXPECT_EQ(shot.pixelColor(AnglePoint(f, r + 4, (ticks[0] + ticks[1]) / 2)), white) << "between ticks";

  // "67%" 30 pixels below the centre, dark on the background; its shadow adds grey beside it.
  const auto ink = [](const QImage& img, int min_y) {
    int dark = 0, inked = 0;
    for (int y = min_y; y < 150; ++y) {
      for (int x = 70; x < 130; ++x) {
        const QColor c = img.pixelColor(x, y);
        dark += c.lightness() < 100;
        inked += c != Qt::white;
      }
    }
    return std::pair{dark, inked};
  };
  const auto [dark, inked] = ink(shot, 110);
  EXPECT_GT(dark, 20) << "the value text";
  // The text is moved 30 pixels down, so the column just below the centre stays white.
  for (int y = 104; y < 116; ++y) EXPECT_EQ(shot.pixelColor(100, y), white) << "none nearer the centre, y " << y;
  dial.set_TextShadow(false);
  // Removing the shadow leaves fewer inked pixels, which shows the shadow added some.
  EXPECT_LT(ink(panel.grab().toImage(), 110).second, inked) << "the shadow";
}
