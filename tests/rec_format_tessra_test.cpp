// tessra's three-phase records: four rows a record, phase blocks, nine curves.
#include <gtest/gtest.h>

#include <map>

#include "models/tessra/rec_format_tessra.h"
#include "records/rec_decode.h"
#include "records/rec_fetch_texts.h"
#include "records/rec_view.h"
#include "tests/support/qstring_print.h"
#include "tests/support/record_bytes.h"

using namespace meter;
using meter::test::block_reply;
using meter::test::record_bytes;

namespace {

// The tessra record model shared by every test below. Its small layout takes 424-byte records and
// its large one 1732-byte records, as the decodes show.
const RecModel& t = rec_tessra();

// Keys each decoded cell by (row, column). A later write to the same cell replaces an earlier one,
// so the map's size counts distinct cells.
std::map<std::pair<int, int>, QString> by_cell(const RecRecord& r) {
  std::map<std::pair<int, int>, QString> out;
  for (const CellWrite& c : r.cells) out[{c.row, c.col}] = c.text;
  return out;
}

}  // namespace

// Builds three 424-byte records: floats at words 0, 26, 52, 78 and 103, and word 104 holding the
// record's index; only the third gets checksum error 1. 3 × 424 bytes is 1272 bytes, or 636
// registers, which is one small request.
TEST(TessraRecDecode, Rec424FourRowsOfAThreeRecordRequest) {
  QByteArray records;
  for (int j = 0; j < 3; ++j)
    records += record_bytes(424, {{0, 220.0f + j}, {26, 221.5f}, {52, 222.25f}, {78, 1.0f},
                                  {103, 9.0f}},
                            {{104, j}}, j == 2 ? 1 : 0);
  const QByteArray reply = block_reply(records);
  ASSERT_EQ(reply.size(), rd_reply_len(636));
  for (int j = 0; j < 3; ++j) {
    // Records follow a three-byte reply head back to back: record 2 starts at 3 + 848 = 851.
    EXPECT_EQ(rec_offset(t.small, j), 3 + 424 * j);
    const auto r = rec_decode(t, t.small, reply, j);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sum_ok, j != 2);
    const auto cells = by_cell(*r);
    // Four labels in column 1, plus four rows of 26 values in columns 2 to 27, plus one mode cell:
    // 109 cells. Words 0, 26, 52 and 78 land at column 2 of rows 0 to 3.
    EXPECT_EQ(cells.size(), 4u + 4 * 26 + 1);
    EXPECT_EQ(cells.at({0, 1}), "A");
    EXPECT_EQ(cells.at({1, 1}), "B");
    EXPECT_EQ(cells.at({2, 1}), "C");
    // A bad checksum puts "?" in place of the fourth row's Σ label; the values are still written.
    EXPECT_EQ(cells.at({3, 1}), j == 2 ? "?" : "Σ");
    EXPECT_EQ(cells.at({0, 2}), QString::number(220 + j) + ".000");
    EXPECT_EQ(cells.at({1, 2}), "221.500");
    EXPECT_EQ(cells.at({2, 2}), "222.250");
    EXPECT_EQ(cells.at({3, 2}), "1.000");
    EXPECT_EQ(cells.at({3, 27}), "9.000");
    EXPECT_EQ(cells.at({3, 137}), QString::number(j));
    // The mode from word 104 is written on the fourth row only, never on the A, B or C rows.
    for (int row = 0; row < 3; ++row) EXPECT_FALSE(cells.count({row, 137}));
  }
  // Index 3 is past the three records in the reply, so there is nothing to decode.
  EXPECT_FALSE(rec_decode(t, t.small, reply, 3));
}

// In a 1732-byte record each phase takes 135 words (A from 0, B from 135, C from 270), the fourth
// row words 405 to 430, and word 431 is the mode. Integer word 26 of each phase is its standard
// and shows as "1.000", "0.000" or "-3.000" in column 28.
TEST(TessraRecDecode, Rec1732StandardWordOfEachPhaseAsInteger) {
  const QByteArray rec =
      record_bytes(1732, {{0, 230.0f}, {134, 0.5f}, {135, 231.0f}, {270, 232.0f}, {405, 3.5f},
                          {430, 4.0f}},
                   {{26, 1}, {135 + 26, 0}, {270 + 26, -3}, {431, 2}});
  const auto r = rec_decode(t, t.large, block_reply(rec), 0);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->sum_ok);
  const auto cells = by_cell(*r);
  // Four labels, three phase rows of 135 columns (2 to 136), the fourth row's 26 columns (2 to
  // 27), and the mode: 436 cells.
  EXPECT_EQ(cells.size(), 4u + 3 * 135 + 26 + 1);
  EXPECT_EQ(cells.at({0, 2}), "230.000");
  EXPECT_EQ(cells.at({0, 28}), "1.000");
  EXPECT_EQ(cells.at({0, 136}), "0.500");
  EXPECT_EQ(cells.at({1, 2}), "231.000");
  EXPECT_EQ(cells.at({1, 28}), "0.000");
  EXPECT_EQ(cells.at({2, 28}), "-3.000");
  EXPECT_EQ(cells.at({3, 2}), "3.500");
  EXPECT_EQ(cells.at({3, 27}), "4.000");
  EXPECT_FALSE(cells.count({3, 28}));
  EXPECT_EQ(cells.at({3, 137}), "2");
  EXPECT_EQ(cells.at({3, 1}), "Σ");
}

TEST(TessraRecBlocks, RequestsPagesAndRows) {
  // 103 small requests of 636 registers, three records each, give 309 records a page. The large
  // layout's 75 requests carry one record each.
  EXPECT_EQ(rec_requests(t.small), 103);
  EXPECT_EQ(rec_request(t.small, 1), (RecRequest{642, 636}));
  EXPECT_EQ(rec_requests(t.large), 75);
  EXPECT_EQ(rec_request(t.large, 74), (RecRequest{6 + 74 * 866, 866}));
  for (const RecLayout* l : {&t.small, &t.large}) {
    const RecRequest last = rec_request(*l, rec_requests(*l) - 1);
    // Each page's last register stays within a 16-bit address. For example, 6 + 74 × 866 + 865 =
    // 64955.
    EXPECT_LT(last.start + last.count - 1, 0x10000);
  }
  struct Case {
    int32_t n, len, pages;
  } cases[] = {{4, 424, 1}, {308, 424, 1}, {309, 424, 2}, {74, 1732, 1}, {75, 1732, 2},
               {76, 1732, 2}, {309, 548, 5}};  // any other L counts 75 a page
  // The cases fit n / capacity + 1, with 309 records a page for 424-byte records and 75 otherwise.
  // So 308 gives 1 page, 309 gives 2, and 309 records of 548 bytes give 4 + 1 = 5.
  for (const auto& c : cases) EXPECT_EQ(rec_pages(t, c.n, c.len), c.pages) << c.n << " " << c.len;
  EXPECT_EQ(&rec_layout(t, 548), &t.large);
  EXPECT_EQ(&rec_layout(t, 424), &t.small);
  EXPECT_EQ(rec_first_row(t, 1), 1);
  // Four rows a record: record 4 starts at row 4 × 3 + 1 = 13.
  EXPECT_EQ(rec_first_row(t, 4), 13);
}

TEST(TessraRecFetchTexts, EstimateAsksOnTheNetworkToo) {
  // 309 × 1732 bytes at ten bits a byte and 9600 baud take 557.49 s. Unlike velmar and korvin, the
  // question is asked even when not on a serial link; port 0 yields no estimate.
  const auto e = rec_estimate(t, 309, 1732, 1, 9600, false);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->ask);
  EXPECT_EQ(e->text, "9.28分钟");  // 557.49 s: 557 whole seconds
  EXPECT_FALSE(rec_estimate(t, 309, 1732, 0, 9600, false));
}

TEST(TessraRecView, PanelOfAPhaseRowAndOfTheFourthRow) {
  // A large record with float word 6 set to 30.5, which lands in column 8 of phase A's row, a
  // standard of 1 and mode 1.
  const auto r = rec_decode(t, t.large,
                            block_reply(record_bytes(1732, {{6, 30.5f}}, {{26, 1}, {431, 1}})), 0);
  ASSERT_TRUE(r);
  std::map<int, std::map<int, QString>> rows;
  for (const CellWrite& c : r->cells) rows[c.row][c.col] = c.text;
  auto panel_of = [&](int row) {
    std::map<std::pair<int, int>, QString> p;
    for (const CellWrite& c : rec_panel_texts(t, [&](int col) { return rows[row][col]; }))
      p[{c.row, c.col}] = c.text;
    return p;
  };
  const auto a = panel_of(0);
  EXPECT_EQ(a.at({10, 7}), "A");
  EXPECT_EQ(a.at({10, 5}), "30.500");  // phase angle, column 8
  EXPECT_EQ(a.at({11, 1}), "CSA");
  EXPECT_EQ(a.at({11, 7}), "");        // column 137 is not written on phase rows
  EXPECT_EQ(a.at({14, 2}), "01:0.00");
  const auto sigma = panel_of(3);
  EXPECT_EQ(sigma.at({10, 7}), "Σ");
  // The fourth row has no column 28, yet its panel still names IEC; the mode cell at (11, 7) names
  // AC from mode 1.
  EXPECT_EQ(sigma.at({11, 1}), "IEC");  // no standard on the fourth row
  EXPECT_EQ(sigma.at({11, 7}), "AC");
  EXPECT_EQ(sigma.at({14, 2}), "01:");
}

TEST(TessraRecView, NineCurvesOverFourRowsARecord) {
  ASSERT_EQ(t.chart.series.size(), 9u);
  // Four rows make one record, and a partial record does not count: 18 rows still give 4 points.
  EXPECT_EQ(rec_points(t, 16), 4);
  EXPECT_EQ(rec_points(t, 18), 4);
  EXPECT_EQ(rec_point_cell(t, 0, 0), (CellPos{1, 2}));
  // Series s plots phase s / 3 in column 2 + s % 3, at row 4 × record + phase + 1. For I2 (s = 4)
  // of record 2 that is row 8 + 1 + 1 = 10 and column 3.
  EXPECT_EQ(rec_point_cell(t, 4, 2), (CellPos{10, 3}));  // I2 of record 3: its "B" row
  EXPECT_EQ(rec_point_cell(t, 8, 2), (CellPos{11, 4}));  // P3: its "C" row
  // A click on record 399 maps to its A row, 4 × 399 + 1 = 1597.
  EXPECT_EQ(rec_click_row(t, 399), 1597);                 // the "A" row of record 400
  const char* captions[] = {"U1:", "I1:", "P1:", "U2:", "I2:", "P2:", "U3:", "I3:", "P3:"};
  const int styles[] = {9, 9, 9, 0, 0, 0, 5, 5, 5};
  // The three curves of a phase share its style, only the U curves start ticked, and the colours
  // repeat the single-phase model's three in order.
  for (int s = 0; s < 9; ++s) {
    EXPECT_STREQ(t.chart.series[s].caption, captions[s]);
    EXPECT_EQ(t.chart.series[s].style, styles[s]);
    EXPECT_EQ(t.chart.series[s].ticked, s % 3 == 0);
    EXPECT_EQ(t.chart.series[s].color, rec_single().chart.series[s % 3].color);
  }
  EXPECT_EQ(t.chart.move_bound, 309);
  EXPECT_EQ(t.chart.click_bound, 15000);
}
