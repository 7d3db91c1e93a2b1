/*
 * Tests the number and date formatting helpers through tables of cases: patterns turned into text,
 * leading numbers read from strings, rounding to 32- and 16-bit integers with halves going to
 * even, and date patterns. Each table row runs through one shared loop, so adding a case needs no
 * new test. One test switches both the Qt and the C locale and must restore them before it ends.
 */
#include "core/format.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cmath>
#include <limits>

using namespace meter;

namespace {

struct FmtCase {
  double v;
  const char* pattern;
  const char* text;
};

// Going by the cases, zeros after the point are always shown and each trailing hash allows one
// more digit if needed: "######0.000###" gives 1.000 for 1 but 1.234568 for 1.23456789. Values
// pass through a single first, so 123456789 keeps seven digits and shows as 123456800.00.
const FmtCase kFmtCases[] = {
    {229.996, "######0.00", "230.00"},
    {0.123456, "######0.00000", "0.12346"},
    {-3.14159, "######0.00", "-3.14"},
    {0, "######0.00", "0.00"},
    {-0.001, "######0.00", "0.00"},  // no "-0.00"
    {0.005, "######0.00", "0.01"},   // half away from zero
    {-0.005, "######0.00", "-0.01"},
    {1.255, "######0.00", "1.26"},  // 1.255 as a single, 7 digits: 1.255000
    {123456789, "######0.00", "123456800.00"},  // a single holds 7 digits
    {99.999, "#####0.00", "100.00"},
    {12.3456, "####0.00", "12.35"},
    {1, "######0.000###", "1.000"},
    {0.1, "######0.000###", "0.100"},
    {1.23456789, "######0.000###", "1.234568"},
    {2.5, "######0.000###", "2.500"},
    {1.5, "##0.##", "1.5"},
    {2, "##0.##", "2"},
    {2.275, "##0.##", "2.28"},
    {35.1333, "##0.##", "35.13"},
    {0, "##0.##", "0"},
    {100, "#########0.0#", "100.0"},
    {1.25, "#########0.0#", "1.25"},
    {0.004, "#########0.0#", "0.0"},
    {-7.125, "#########0.0#", "-7.13"},
    {5, "00:", "05:"},
    {50, "00:", "50:"},
    {7, "000:", "007:"},
    {1234, "000:", "1234:"},
    {1, "##", "1"},
    {12, "##", "12"},
    {2.5, "##", "3"},
    {0.5, "0%", "50%"},
    {0.125, "0%", "13%"},
    {1, "0%", "100%"},
    {0, "0%", "0%"},
    {-0.25, "0%", "-25%"},
};

// A failure prints the value and the pattern, because the expected text alone does not tell which
// case it was.
TEST(Format, Patterns) {
  for (const auto& c : kFmtCases)
    EXPECT_EQ(fmt(c.v, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.text))
        << c.v << " with " << c.pattern;
}

// Non-finite values ignore the pattern, and 1e300 overflows a single, so it is shown as Inf too.
TEST(Format, NonFiniteTexts) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(fmt(std::nan(""), "######0.00"), "NaN");
  EXPECT_EQ(fmt(inf, "######0.00"), "Inf");
  EXPECT_EQ(fmt(-inf, "0%"), "-Inf");
  EXPECT_EQ(fmt(1e300, "######0.00"), "Inf");  // beyond what a single holds
}

// The German locale writes a comma for the decimal point. EXPECT, unlike ASSERT, lets the test go
// on after a failure, so both locales are still restored and later tests keep the C locale.
TEST(Format, PointIsAlwaysDot) {
  const QLocale old;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_EQ(fmt(1.5, "######0.00"), "1.50");
  EXPECT_EQ(lead_num("1.5"), 1.5);
  std::setlocale(LC_ALL, "C");
  QLocale::setDefault(old);
}

struct NumCase {
  const char* text;
  double v;
};

// Whitespace is skipped and the longest leading decimal number is read; "12e+" stops at 12 because
// its exponent has no digits. Words, hex and out-of-range exponents give 0.
const NumCase kNumCases[] = {
    {"3abc", 3},
    {"", 0},
    {" -1.5e2x", -150},
    {"\t 42", 42},
    {"+7", 7},
    {".5", 0.5},
    {"-.25V", -0.25},
    {"1.2.3", 1.2},
    {"12e", 12},
    {"12e+", 12},
    {"1E+3", 1000},
    {"2e-2", 0.02},
    {"abc", 0},
    {".", 0},
    {"-", 0},
    {"nan", 0},
    {"Inf", 0},
    {"-Inf", 0},
    {"0x1F", 0},
    {"1e999", 0},
    {"1 2", 1},
    {"12.50%", 12.5},
    {"电压", 0},
};

TEST(Format, LeadNum) {
  for (const auto& c : kNumCases)
    EXPECT_DOUBLE_EQ(lead_num(QString::fromUtf8(c.text)), c.v) << '"' << c.text << '"';
}

TEST(Format, RoundHalvesToEven) {
  EXPECT_EQ(round32(2.5), 2);
  EXPECT_EQ(round32(3.5), 4);
  EXPECT_EQ(round32(-2.5), -2);
  EXPECT_EQ(round32(-3.5), -4);
  EXPECT_EQ(round32(2.4999), 2);
  EXPECT_EQ(round32(2.5001), 3);
  EXPECT_EQ(round32(-0.4), 0);
  EXPECT_EQ(round32(136.5), 136);
  EXPECT_EQ(round32(5708.3), 5708);
  EXPECT_EQ(round32(2147483647.4), 2147483647);
  EXPECT_EQ(round32(-2147483648.0), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(round32(2147483647.5), std::nullopt);
  EXPECT_EQ(round32(-2147483648.6), std::nullopt);
  EXPECT_EQ(round32(std::nan("")), std::nullopt);
  EXPECT_EQ(round32(std::numeric_limits<double>::infinity()), std::nullopt);

  EXPECT_EQ(round16(32767.4), 32767);
  EXPECT_EQ(round16(32767.5), std::nullopt);  // even neighbour 32768 is outside
  EXPECT_EQ(round16(-32768.5), -32768);
  EXPECT_EQ(round16(-32769), std::nullopt);
  EXPECT_EQ(round16(0.5), 0);
  EXPECT_EQ(round16(1.5), 2);
}

// The cases show that hh, like HH, counts hours 0 to 23, and that YY is the year's last two
// digits.
TEST(Format, Dates) {
  const QDateTime t(QDate(2024, 3, 7), QTime(14, 5, 9));
  EXPECT_EQ(fmt_date(t, "MM-DD HH:mm:ss"), "03-07 14:05:09");
  EXPECT_EQ(fmt_date(t, "(YYMMDDhhmmss)"), "(240307140509)");
  EXPECT_EQ(fmt_date(t, "hh:mm:ss"), "14:05:09");
  const QDateTime night(QDate(2009, 12, 31), QTime(0, 0, 0));
  EXPECT_EQ(fmt_date(night, "(YYMMDDhhmmss)"), "(091231000000)");
  EXPECT_EQ(fmt_date(night, "hh:mm:ss"), "00:00:00");
}

}  // namespace
