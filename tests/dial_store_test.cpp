/*
 * Tests of PropStore, the Key=Value text store that dial settings are saved in, and of
 * twips_to_px. Each write is given a default and drops the key when the value equals it, so only
 * changed settings are kept, in the order they were written. Keys compare without regard to case,
 * reads of missing or unreadable values give the caller's default, and a malformed document is
 * rejected as a whole, leaving the store unchanged.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

#include "widgets/dial/prop_store.h"

using meter::PropStore;
using meter::StoredFont;
using meter::twips_to_px;

// An empty QImage counts as the default picture, so it is not stored either.
TEST(DialStore, ValuesEqualToDefaultAreLeftOut) {
  PropStore s;
  s.write_i32("Max", 100, 100);
  s.write_flag("Tricolor", true, true);
  s.write_f32("TickFrequency", 10.0f, 10.0f);
  s.write_f64("XCenter", 750, 750);
  s.write_picture("Picture", QImage());
  EXPECT_TRUE(s.empty());

  s.write_i32("Max", 150, 100);
  s.write_i32("Max", 100, 100);  // back to the default: the stored value goes
  EXPECT_TRUE(s.empty());
}

TEST(DialStore, RoundTripThroughTheDocument) {
  const StoredFont song{QStringLiteral("宋体"), 9, false, false, false, false};
  const StoredFont bold{QStringLiteral("Sans"), 20.25, true, true, true, true};
  QImage pic(3, 2, QImage::Format_RGB32);
  pic.fill(QColor(10, 20, 30));
  pic.setPixelColor(2, 1, QColor(200, 100, 50));

  PropStore s;
  s.write_i32("Max", 150, 100);
  // A system colour reference with the high bit set is stored as a negative int32 and must come
  // back bit for bit.
  s.write_i32("BackColor", int32_t(0x8000000Fu), 0);
  s.write_i16("BorderWidth", -3, 1);
  s.write_flag("ShowArc", false, true);
  // 10.1f is not exact in binary, so equality here shows that the text keeps every bit of the
  // float.
  s.write_f32("TickFrequency", 10.1f, 10.0f);
  s.write_f64("XCenter", 712.5, 750);
  // Each font is written with the other as its default, so both differ from their defaults and are
  // stored.
  s.write_font("Font", song, bold);
  s.write_font("Other", bold, song);
  s.write_picture("Picture", pic);

  PropStore back;
  ASSERT_TRUE(back.read_text(s.to_text()));
  EXPECT_EQ(back.keys(), s.keys());
  EXPECT_EQ(back.read_i32("Max", 0), 150);
  EXPECT_EQ(back.read_i32("BackColor", 0), int32_t(0x8000000Fu));
  EXPECT_EQ(back.read_i16("BorderWidth", 0), -3);
  EXPECT_FALSE(back.read_flag("ShowArc", true));
  EXPECT_EQ(back.read_f32("TickFrequency", 0), 10.1f);
  EXPECT_EQ(back.read_f64("XCenter", 0), 712.5);
  EXPECT_EQ(back.read_font("Font", bold), song);
  EXPECT_EQ(back.read_font("Other", song), bold);
  // The picture is compared after conversion because reading it back may give another pixel
  // format.
  EXPECT_EQ(back.read_picture("Picture").convertToFormat(QImage::Format_RGB32), pic);
  // Keys not stored give their defaults.
  EXPECT_EQ(back.read_i32("Min", 7), 7);
  EXPECT_TRUE(back.read_flag("Gradient", true));
  EXPECT_TRUE(back.read_picture("MaskPicture").isNull());
}

TEST(DialStore, KeysMatchWithoutRegardToCase) {
  PropStore s;
  // Comment lines, blank lines and spaces around keys and values are accepted.
  ASSERT_TRUE(s.read_text("# stored settings\n\nmax=150\n  SHOWARC = False \n"));
  EXPECT_EQ(s.read_i32("Max", 100), 150);
  EXPECT_FALSE(s.read_flag("ShowArc", true));

  // A write under another spelling of a key replaces the entry in place, keeping its position and
  // taking the new spelling.
  s.write_i32("MAX", 120, 100);  // replaces in place, one entry
  EXPECT_EQ(s.keys(), (QStringList{"MAX", "SHOWARC"}));
  EXPECT_EQ(s.read_i32("max", 0), 120);
  s.write_flag("showarc", true, true);
  // Writing the default under any spelling removes the entry.
  EXPECT_EQ(s.keys(), QStringList{"MAX"});
}

TEST(DialStore, TextsThatDoNotReadAsTheTypeGiveTheDefault) {
  PropStore s;
  // Each value fails its type in its own way: 99999 exceeds int16, 3000000000 exceeds int32,
  // "Sans" and "x,9,Heavy" are not whole fonts; flags read -1 as true and 0 as false.
  ASSERT_TRUE(s.read_text("a=abc\nb=99999\nc=-1\nd=0\ne=nan\nf=Sans\ng=x,9,Heavy\nh=3000000000\n"));
  EXPECT_EQ(s.read_i32("a", 5), 5);
  EXPECT_EQ(s.read_i16("b", 5), 5);  // beyond 16 bits
  EXPECT_EQ(s.read_i32("h", 5), 5);  // beyond 32 bits
  EXPECT_TRUE(s.read_flag("c", false));
  EXPECT_FALSE(s.read_flag("d", true));
  EXPECT_TRUE(s.read_flag("a", true));
  // "nan" is a valid float text, so it reads as NaN and not as the default.
  EXPECT_TRUE(std::isnan(s.read_f32("e", 1)));
  const StoredFont def{QStringLiteral("D"), 8};
  EXPECT_EQ(s.read_font("f", def), def);
  EXPECT_EQ(s.read_font("g", def), def);
}

TEST(DialStore, MalformedDocumentChangesNothing) {
  PropStore s;
  s.write_i32("Max", 150, 100);
  QString error;
  EXPECT_FALSE(s.read_text("min=1\nno equals sign\n", &error));
  EXPECT_EQ(error, "line 2: not Key=Value");
  // An empty key is rejected like a line with no equals sign.
  EXPECT_FALSE(s.read_text("=5\n"));
  EXPECT_EQ(s.keys(), QStringList{"Max"});
}

TEST(DialStore, DocumentKeepsTheOrderOfWriting) {
  PropStore s;
  s.write_i32("Min", 1, 0);
  s.write_i32("Max", 2, 100);
  s.write_flag("AutoMask", true, false);
  // Flags are written as True or False.
  EXPECT_EQ(s.to_text(), QByteArray("Min=1\nMax=2\nAutoMask=True\n"));
}

// Both inputs are rounded to integers, half to even, and the quotient is truncated towards zero:
// 705 / 14.5 becomes 705 / 14 = 50, a factor of 0.4 rounds to 0 and gives 0, and NaN gives 0.
TEST(DialStore, TwipsToPixels) {
  struct Case {
    double twips, factor;
    int64_t px;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {705, 15, 47},    {690, 15, 46},   {750, 15, 50},
      {712.5, 15, 47},  // 712 (half to even) \ 15
      {727.5, 15, 48},  // 728 \ 15
      {719.6, 15, 48},  // 720 \ 15
      {14.4, 15, 0},    {-705, 15, -47},
      {-22.5, 15, -1},  // -22 \ 15 truncates towards zero
      {705, 14.5, 50},  // the factor rounds to 14
      {705, 0.4, 0},    {nan, 15, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(twips_to_px(c.twips, c.factor), c.px) << c.twips << " / " << c.factor;
  // A huge twips value clamps to the int64 range instead of wrapping to a negative.
  EXPECT_GT(twips_to_px(1e300, 15), std::numeric_limits<int64_t>::max() / 16);  // saturates
}
