/*
 * Holds the record model shared by velmar and korvin, along with the arithmetic the fetch uses.
 * rec_layout picks a layout from the record length, and rec_pages counts the pages to visit.
 * rec_requests and rec_request give each page's block reads, rec_offset places records inside a
 * reply, and rec_first_row maps a record number to its grid row.
 */
#include "records/rec_model.h"

#include <algorithm>
#include <cmath>

namespace meter {

namespace {

// Series colours are in the 0x00BBGGRR form that RecSeries uses.
constexpr uint32_t kYellow = 0x0000FFFF;
constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kRed = 0x000000FF;

// Rows 2 to 10 and the THD rows of the panel; tessra changes row 10 only.
std::vector<PanelLink> panel_links_single() {
  // Each entry is a panel cell {row, col} and the list column it copies; {2, 3}, 2 puts list
  // column 2 in panel row 2, column 3.
  return {
      {{2, 3}, 2},   {{2, 5}, 3},   {{2, 7}, 4},   {{3, 3}, 5},   {{3, 5}, 6},
      {{3, 7}, 7},   {{4, 3}, 9},   {{4, 5}, 11},  {{4, 7}, 13},  {{5, 3}, 10},
      {{5, 5}, 12},  {{5, 7}, 14},  {{6, 3}, 15},  {{6, 5}, 19},  {{6, 7}, 17},
      {{7, 3}, 16},  {{7, 5}, 20},  {{7, 7}, 18},  {{8, 3}, 22},  {{8, 5}, 23},
      {{8, 7}, 24},  {{9, 3}, 25},  {{9, 5}, 26},  {{9, 7}, 27},  {{10, 3}, 21},
      {{13, 3}, 29}, {{13, 5}, 30}, {{13, 7}, 31}, {{23, 3}, 33}, {{23, 5}, 34},
      {{23, 7}, 35},
  };
}

}  // namespace

const RecModel& rec_single() {
  // A function-local static is built once, on first call. Small records: 28 words, words 0 to 25
  // in columns 2 to 27, mode word 26, checksum word 27. Large records: 137 words, words 0 to 134
  // in columns 2 to 136 with word 26 as an integer, mode word 135, checksum word 136.
  static const RecModel m{
      .small = {.length = 112, .per_page = 1170, .per_request = 30,
                .pattern = "######0.000###", .runs = {{0, 0, 26, -1}},
                .mode_row = 0, .mode_word = 26},
      .large = {.length = 548, .per_page = 239, .per_request = 1,
                .pattern = "######0.000", .runs = {{0, 0, 135, 26}},
                .mode_row = 0, .mode_word = 135},
      .rows = 1,
      .row_labels = {},
      .ask_on_network = false,
      .panel = {.links = panel_links_single(), .standard = {11, 1},
                .standard_rule = StandardRule::whole_number, .mode = {10, 5}},
      .chart = {.series = {{"U:", kYellow, 9, true, 0, 2},
                           {"I:", kGreen, 9, false, 0, 3},
                           {"P:", kRed, 9, false, 0, 4}},
                .move_bound = 15000, .click_bound = 15000},
  };
  return m;
}

const RecLayout& rec_layout(const RecModel& m, int32_t len) {
  // Any length up to 112 selects the small layout, zero and negative lengths included.
  return len > m.small.length ? m.large : m.small;
}

int32_t rec_pages(const RecModel& m, int32_t n, int32_t len) {
  const int per_page = len == m.small.length ? m.small.per_page : m.large.per_page;
  // Example: n = 2000 and len = 112 give floor(2000 / 1170) + 1 = 2 pages. n = -5 gives
  // floor(-0.004) + 1 = 0, so no page is visited.
  const auto p = int32_t(std::floor(double(n) / per_page));
  return std::max(p + 1, 0);
}

// This gives 1170 / 30 = 39 block reads a page for the small layout and 239 for the large one.
int rec_requests(const RecLayout& l) { return l.per_page / l.per_request; }

RecRequest rec_request(const RecLayout& l, int b) {
  // The count is in two-byte units: 30 × 112 / 2 = 1680 for the small layout, so block b starts at
  // 6 + 1680 × b.
  const int count = l.per_request * l.length / 2;
  return {6 + count * b, count};
}

// Values start at reply byte 3. Record 29 of a small block begins at 3251 and needs 3363 bytes.
int rec_offset(const RecLayout& l, int j) { return 3 + l.length * j; }

// For example, with two rows a record, record 3 begins at grid row 5.
int32_t rec_first_row(const RecModel& m, int32_t r) { return m.rows * (r - 1) + 1; }

}  // namespace meter
