// Records of velmar and korvin: decoding, page and block arithmetic, estimate, panel, chart.
#include <gtest/gtest.h>

#include <map>

#include "link/page_check.h"
#include "records/rec_decode.h"
#include "records/rec_fetch_texts.h"
#include "records/rec_model.h"
#include "records/rec_view.h"
#include "tests/support/qstring_print.h"
#include "tests/support/record_bytes.h"

using namespace meter;
using meter::test::block_reply;
using meter::test::record_bytes;

namespace {

// The record model used by velmar and korvin. Its small layout holds 112-byte records and its
// large one 548-byte records.
const RecModel& m = rec_single();

// The decoded cells by (row, column).
std::map<std::pair<int, int>, QString> by_cell(const RecRecord& r) {
  std::map<std::pair<int, int>, QString> out;
  for (const CellWrite& c : r.cells) out[{c.row, c.col}] = c.text;
  return out;
}

}  // namespace

// A 112-byte record is 28 words: floats 0 to 25 land in columns 2 to 27, integer word 26 is the
// mode in column 137, and the last four bytes hold the checksum.
TEST(RecDecode, Rec112WordsFormatsAndMode) {
  const QByteArray rec = record_bytes(112, {{0, 229.99f}, {1, 1.23456789f}, {2, -0.25f}, {25, 7}},
                                      {{26, 1}});
  const auto r = rec_decode(m, m.small, block_reply(rec), 0);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->sum_ok);
  const auto cells = by_cell(*r);
  EXPECT_EQ(cells.size(), 27u);  // columns 2 to 27 and 137; column 1 left to the template
  EXPECT_FALSE(cells.count({0, 1}));
  EXPECT_EQ(cells.at({0, 2}), "229.990");
  // Column 3 keeps six decimals where the other columns keep three. Words left at zero still write
  // "0.000".
  EXPECT_EQ(cells.at({0, 3}), "1.234568");
  EXPECT_EQ(cells.at({0, 4}), "-0.250");
  EXPECT_EQ(cells.at({0, 5}), "0.000");
  EXPECT_EQ(cells.at({0, 27}), "7.000");
  EXPECT_EQ(cells.at({0, 137}), "1");
  EXPECT_FALSE(cells.count({0, 28}));
  EXPECT_EQ(r->cells.back(), (CellWrite{0, 137, "1"}));  // the mode last
}

TEST(RecDecode, ModeCodesAsPlainDigits) {
  // Any code, negative or far beyond the named modes, is written as its plain digits; naming
  // happens only in the panel.
  for (int32_t code : {0, 1, 2, 3, 4, -1, 1000000}) {
    const auto r = rec_decode(m, m.small, block_reply(record_bytes(112, {}, {{26, code}})), 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cells.back().text, QString::number(code));
  }
}

TEST(RecDecode, ChecksumMismatchMarksTheRowAndKeepsItsValues) {
  // Each offset spoils the checksum, whether it is small, negative or large. The row gets "?" in
  // column 1, written first, and the values are still decoded.
  for (int error : {1, -1, 1 << 20}) {
    const auto r =
        rec_decode(m, m.small, block_reply(record_bytes(112, {{0, 230.5f}}, {}, error)), 0);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->sum_ok);
    const auto cells = by_cell(*r);
    EXPECT_EQ(cells.at({0, 1}), "?");
    EXPECT_EQ(cells.at({0, 2}), "230.500");
    EXPECT_EQ(r->cells.front().col, 1);
  }
}

TEST(RecDecode, ByteSumHasNoModulo) {
  // 108 bytes of 255 sum to 27540, or 0x6B94. The trailing four bytes hold it big-endian, so a
  // match proves the sum is neither truncated nor wrapped.
  QByteArray rec(112, char(0xFF));  // 108 bytes of 255: 27540, far beyond a byte or a word
  rec.replace(108, 4, QByteArray::fromHex("00006b94"));
  EXPECT_EQ(rec_byte_sum(rec, 112), 27540);
  const auto r = rec_decode(m, m.small, block_reply(rec), 0);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->sum_ok);
  EXPECT_EQ(by_cell(*r).at({0, 2}), "NaN");  // FF FF FF FF is no number
}

// A 548-byte record is 137 words: floats 0 to 25 go to columns 2 to 27, and integer word 26 is the
// standard. Word 135 is the mode. Words 27 to 134 fill columns 29 to 136; among them words 35 to
// 84 are voltage harmonics of orders 1 to 50 and words 85 to 134 current harmonics.
TEST(RecDecode, Rec548StandardHarmonicsAndMode) {
  std::map<int, float> f{{0, 230.1234f}, {27, 2.5f}, {35, 100.0f}, {84, 0.125f}, {85, 99.5f},
                         {134, 1.0005f}};
  for (int32_t standard : {1, 0, -2}) {
    const auto r = rec_decode(m, m.large, block_reply(record_bytes(548, f, {{26, standard}, {135, 3}})), 0);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->sum_ok);
    const auto cells = by_cell(*r);
    EXPECT_EQ(cells.size(), 136u);  // columns 2 to 136 and 137
    EXPECT_EQ(cells.at({0, 2}), "230.123");
    // The integer standard is printed as a three-decimal number for every value tried, 1, 0 and -2
    // alike.
    EXPECT_EQ(cells.at({0, 28}), QString::number(standard) + ".000");
    EXPECT_EQ(cells.at({0, 29}), "2.500");
    EXPECT_EQ(cells.at({0, 37}), "100.000");   // voltage harmonic of order 1
    EXPECT_EQ(cells.at({0, 86}), "0.125");     // order 50
    EXPECT_EQ(cells.at({0, 87}), "99.500");    // current harmonic of order 1
    EXPECT_EQ(cells.at({0, 136}), "1.001");
    EXPECT_EQ(cells.at({0, 137}), "3");
  }
}

TEST(RecBlocks, RecordsOfA1680RegisterBlock) {
  QByteArray records;
  // Thirty 112-byte records make 3360 bytes, or 1680 registers, which is one small request. Each
  // record's first float and mode are its index, so a wrong offset shows.
  for (int j = 0; j < 30; ++j) records += record_bytes(112, {{0, float(j)}}, {{26, j % 4}});
  const QByteArray reply = block_reply(records);
  ASSERT_EQ(reply.size(), rd_reply_len(1680));
  for (int j : {0, 1, 17, 29}) {
    EXPECT_EQ(rec_offset(m.small, j), 3 + 112 * j);
    const auto r = rec_decode(m, m.small, reply, j);
    ASSERT_TRUE(r) << j;
    EXPECT_TRUE(r->sum_ok);
    EXPECT_EQ(by_cell(*r).at({0, 2}), QString::number(j) + ".000");
    EXPECT_EQ(r->cells.back().text, QString::number(j % 4));
  }
  EXPECT_FALSE(rec_decode(m, m.small, reply, 30));
  // A reply one byte short of the last record's end, or an empty reply, decodes to nothing rather
  // than a partial record.
  EXPECT_FALSE(rec_decode(m, m.small, reply.first(3 + 112 * 30 - 1), 29));  // one byte short
  EXPECT_FALSE(rec_decode(m, m.large, QByteArray(), 0));
}

TEST(RecBlocks, RequestsOfAPage) {
  struct Case {
    const RecLayout& l;
    int requests, count, records;
  } cases[] = {{m.small, 39, 1680, 30}, {m.large, 239, 274, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(rec_requests(c.l), c.requests);
    // Requests start at register 6 and follow one another back to back.
    EXPECT_EQ(rec_request(c.l, 0), (RecRequest{6, c.count}));
    EXPECT_EQ(rec_request(c.l, 2), (RecRequest{6 + 2 * c.count, c.count}));
    EXPECT_EQ(c.l.per_request, c.records);
    const RecRequest last = rec_request(c.l, c.requests - 1);
    // For example, the small layout's last request ends at 6 + 38 × 1680 + 1679 = 65525, within
    // 0xFFFF.
    EXPECT_LE(last.start + last.count - 1, 0xFFFF);
    // Reply length is a three-byte head, the records and two trailing bytes: 3 + 30 × 112 + 2 for
    // the small layout.
    EXPECT_EQ(rd_reply_len(c.count), 3 + c.records * c.l.length + 2);
  }
}

TEST(RecBlocks, PagesAndLayoutByLength) {
  struct Case {
    int32_t n, len, pages;
  } cases[] = {
      {0, 112, 1},    {1169, 112, 1}, {1170, 112, 2}, {1500, 112, 2}, {2340, 112, 3},
      {238, 548, 1},  {239, 548, 2},  {10000, 548, 42},
      {1170, 100, 5},  // any other L counts 239 a page
      {1170, 0, 5},   {-1, 112, 0},   {-5000, 548, 0},
  };
  // Pages follow n / capacity + 1, with 1170 records a page (39 × 30) for lengths up to 112 and
  // 239 above. So 2340 gives 3 and 10000 of 548 bytes gives 42. Any negative count gives 0 pages.
  for (const auto& c : cases) EXPECT_EQ(rec_pages(m, c.n, c.len), c.pages) << c.n << " " << c.len;
  EXPECT_EQ(&rec_layout(m, 112), &m.small);
  EXPECT_EQ(&rec_layout(m, 100), &m.small);
  EXPECT_EQ(&rec_layout(m, 113), &m.large);
  // The layout splits at 112: any length up to it, 100 included, takes the small one.
  EXPECT_EQ(&rec_layout(m, 548), &m.large);
  EXPECT_EQ(rec_first_row(m, 1), 1);
  // One row a record, so a record's first row is its number.
  EXPECT_EQ(rec_first_row(m, 1171), 1171);
}

TEST(RecFetchTexts, TimeEstimate) {
  struct Case {
    int32_t n, len;
    int port, baud;
    bool serial;
    double seconds;
    const char* text;
    bool ask;
  } cases[] = {
      {1170, 112, 1, 9600, true, 136.5, "2.27分钟", true},
      {10000, 548, 1, 9600, true, 5708.333333, "1小时35.13分钟", true},
      {480, 120, 1, 9600, true, 60, "1分钟", false},        // 60 s exactly: no question
      {484, 120, 1, 9600, true, 60.5, "1分钟", true},  // 60 whole seconds, halves to even
      {484, 120, 1, 9600, false, 60.5, "1分钟", false},  // network: no question
      {30852, 112, 1, 9600, true, 3599.4, "59.98分钟", true},
      {28796, 120, 1, 9600, true, 3599.5, "1小时0分钟", true},  // whole seconds: an hour
      {28800, 120, 1, 9600, true, 3600, "1小时0分钟", true},
      {1170, 112, 1, 115200, true, 11.375, "0.18分钟", false},
      {0, 112, 3, 9600, true, 0, "0分钟", false},
  };
  for (const auto& c : cases) {
    const auto e = rec_estimate(m, c.n, c.len, c.port, c.baud, c.serial);
    ASSERT_TRUE(e) << c.n;
    EXPECT_NEAR(e->seconds, c.seconds, 1e-6) << c.n;
    EXPECT_EQ(e->text, QString::fromUtf8(c.text)) << c.n;
    EXPECT_EQ(e->ask, c.ask) << c.n;
  }
  EXPECT_EQ(rec_estimate(m, 1170, 112, 1, 9600, true)->question(), "通讯将耗时：约2.27分钟,确定吗？");
  EXPECT_FALSE(rec_estimate(m, 1170, 112, 0, 9600, true));  // no serial port number
  // A serial port number of 0, or a baud of 0, gives no estimate.
  EXPECT_FALSE(rec_estimate(m, 1170, 112, 1, 0, true));
}

TEST(RecFetchTexts, PageInfoAndResult) {
  TxResult failed;
  TxResult page2{true, {2, 1500, 112}, {}};
  TxResult page1{true, {1, 1500, 112}, {}};
  const auto message = [](const TxResult& r, int32_t locked) { return check_page(page_rows::records, r, locked).message; };
  // A failed fetch is reported as page 0. A page other than the locked one asks to relocate, and a
  // match gives no message.
  EXPECT_EQ(message(failed, 1), "召测页面信息失败！\n\r页面位置为第0页，请重新定位！");
  EXPECT_EQ(message(page2, 1), "页面位置为第2页，请重新定位！");
  EXPECT_EQ(message(page2, 2), "");
  EXPECT_EQ(message(page1, 1), "");
  EXPECT_FALSE(page_info(failed));
  const auto info = page_info(page1);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->n, 1500);
  EXPECT_EQ(info->len, 112);
  // Seconds print with up to seven significant digits and no trailing zeros: 3.0 shows as "3" and
  // 1/3 as "0.3333333".
  EXPECT_EQ(rec_done_text(0, 12.34375), "召测数据：0,耗时:12.34375");
  EXPECT_EQ(rec_done_text(1500, 3.0), "召测数据：1500,耗时:3");
  EXPECT_EQ(rec_done_text(7, 1.0 / 3), "召测数据：7,耗时:0.3333333");
}

TEST(RecView, ModeAndStandardNames) {
  const std::pair<const char*, const char*> modes[] = {
      {"0", "RMS"}, {"1", "AC"}, {"2", "DC"}, {"3", "V-MEAN"}, {"4", ""}, {"", ""},
      {" 1", ""},   {"1.000", ""}, {"-1", ""}};
  // Only the exact texts "0" to "3" are named; a space, decimals or an unknown code give an empty
  // name.
  for (const auto& [text, name] : modes) EXPECT_EQ(rec_mode_name(text), name) << text;

  const StandardRule whole = StandardRule::whole_number;
  // Under the whole-number rule the text must be a number in full: 1 names CSA, 0 and -2 name IEC,
  // and trailing text or an empty text give no name. The lead-number rule reads a leading number
  // and takes an empty text as 0.
  EXPECT_EQ(rec_standard_name(whole, "1.000"), "CSA");
  EXPECT_EQ(rec_standard_name(whole, "0.000"), "IEC");
  EXPECT_EQ(rec_standard_name(whole, "-2.000"), "IEC");
  EXPECT_FALSE(rec_standard_name(whole, ""));
  EXPECT_FALSE(rec_standard_name(whole, "1.000x"));
  const StandardRule lead = StandardRule::lead_number;
  EXPECT_EQ(rec_standard_name(lead, "1.000x"), "CSA");
  EXPECT_EQ(rec_standard_name(lead, ""), "IEC");
}

TEST(RecView, PanelOfA548Record) {
  std::map<int, QString> row;
  const auto r = rec_decode(m, m.large,
                            block_reply(record_bytes(548, {{0, 230.5f}, {35, 1.235f}, {85, 0.004f}},
                                                     {{26, 1}, {135, 1}})),
                            0);
  ASSERT_TRUE(r);
  for (const CellWrite& c : r->cells) row[c.col] = c.text;
  std::map<std::pair<int, int>, QString> panel;
  for (const CellWrite& c : rec_panel_texts(m, [&](int col) { return row[col]; }))
    panel[{c.row, c.col}] = c.text;
  EXPECT_EQ(panel.at({2, 3}), "230.500");
  EXPECT_EQ(panel.at({6, 5}), "0.000");  // THD-U from column 19
  EXPECT_EQ(panel.at({11, 1}), "CSA");
  EXPECT_EQ(panel.at({10, 5}), "AC");
  // Voltage harmonics fill six orders a row from row 14, column 2, with two decimals. Order 50
  // lands at row 14 + 49 / 6 = 22, column 2 + 49 % 6 = 3. Current harmonics start at row 24.
  EXPECT_EQ(panel.at({14, 2}), "01:1.24");  // "1.235" with two decimals
  EXPECT_EQ(panel.at({24, 2}), "01:0.00");
  EXPECT_EQ(panel.at({22, 3}), "50:0.00");   // voltage order 50: row 14 + 8, column 2 + 1
  EXPECT_EQ(panel.at({32, 3}), "50:0.00");
  // The 100 harmonic cells plus the panel's other cells. Column 7 of row 10 is left alone for this
  // model.
  EXPECT_EQ(panel.size(), 31u + 2 + 100);
  EXPECT_FALSE(panel.count({10, 7}));
}

TEST(RecView, PanelOfARowWithoutHarmonics) {
  // A row with no column 28: the whole-number rule names nothing, so the standard cell is not
  // written. A text that is not a number passes into a harmonic cell as it stands.
  std::map<int, QString> row{{2, "1.000"}, {37, "abc"}, {137, "3"}};
  std::map<std::pair<int, int>, QString> panel;
  for (const CellWrite& c : rec_panel_texts(m, [&](int col) { return row[col]; }))
    panel[{c.row, c.col}] = c.text;
  EXPECT_FALSE(panel.count({11, 1}));  // the standard cell keeps its text
  EXPECT_EQ(panel.at({10, 5}), "V-MEAN");
  EXPECT_EQ(panel.at({13, 3}), "");
  EXPECT_EQ(panel.at({14, 2}), "01:abc");
  EXPECT_EQ(panel.at({14, 3}), "02:");
  EXPECT_EQ(panel.at({24, 2}), "01:");
}

TEST(RecView, ChartReadsOneRowARecord) {
  ASSERT_EQ(m.chart.series.size(), 3u);
  EXPECT_EQ(rec_points(m, 1500), 1500);
  // One row a record: series s of record r is at row r + 1, column 2 + s. A click on record 4 maps
  // to row 5.
  EXPECT_EQ(rec_point_cell(m, 0, 0), (CellPos{1, 2}));
  EXPECT_EQ(rec_point_cell(m, 2, 9), (CellPos{10, 4}));
  EXPECT_EQ(rec_click_row(m, 4), 5);
  EXPECT_TRUE(m.chart.series[0].ticked);
  EXPECT_FALSE(m.chart.series[1].ticked);
  EXPECT_EQ(m.chart.series[0].color, 0x0000FFFFu);  // yellow as 0x00BBGGRR
  EXPECT_EQ(m.chart.series[2].color, 0x000000FFu);  // red
  EXPECT_EQ(m.chart.move_bound, 15000);
}
