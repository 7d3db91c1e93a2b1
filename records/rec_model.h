#pragma once
// A program's records as data: the two layouts its meter may store, the grid rows one record
// fills, and the cells the detail panel and the chart read; with the arithmetic of pages and
// block reads. velmar and korvin share one model, tessra has its own.
#include <QString>
#include <cstdint>
#include <vector>

#include "core/cell_write.h"

namespace meter {

// Words first .. first + count - 1 of a record go to columns 2 .. count + 1 of one grid row.
struct RecRun {
  int row;       // row of the record, from 0
  int first;
  int count;
  int int_word;  // offset in the run of the one word read as an integer; -1: none
};

struct RecLayout {
  int length;           // L, bytes; the last word is the checksum
  int per_page;         // records a page
  int per_request;      // records a block read
  const char* pattern;  // number format of every word in columns 2 onward
  std::vector<RecRun> runs;
  int mode_row;         // the row whose column 137 gets the measuring mode code
  int mode_word;
};

// A panel cell that receives the text of a list column of the clicked row, unchanged.
struct PanelLink {
  CellPos cell;
  int list_col;
};

enum class StandardRule {
  whole_number,  // the whole text a number: > 0 "CSA", else "IEC"; otherwise the cell is kept
  lead_number,   // the number at the start of the text, 0 when none: > 0 "CSA", else "IEC"
};

struct RecPanel {
  std::vector<PanelLink> links;
  CellPos standard;  // standard name of list column 28
  StandardRule standard_rule;
  CellPos mode;      // mode name of list column 137
};

struct RecSeries {
  const char* caption;  // its check box
  uint32_t color;       // 0x00BBGGRR
  int style;            // line style code
  bool ticked;          // box ticked when the window opens
  int row;              // row of the record that holds the value
  int col;              // list column of the value
  uint32_t text_color = 0;  // of the box's caption, 0x00BBGGRR
};

struct RecChart {
  std::vector<RecSeries> series;
  int move_bound;   // the pointer readout covers X positions 1 .. move_bound
  int click_bound;  // the same for a click
};

struct RecModel {
  RecLayout small;  // L <= small.length
  RecLayout large;  // any longer L
  int rows;         // grid rows a record fills
  std::vector<QString> row_labels;  // column 1 of each row; none: as the template has it
  bool ask_on_network;  // the time question also on the network link
  RecPanel panel;
  RecChart chart;
};

constexpr int kModeCol = 137;
constexpr int kStandardCol = 28;

// velmar and korvin: `rec112` and `rec548`, one row a record.
const RecModel& rec_single();

// The layout that L selects for the block reads.
const RecLayout& rec_layout(const RecModel& m, int32_t len);
// Pages to visit, P + 1: P = Int(N / records a page), that of the small layout when
// L == its length, of the large one for any other L. N < 0 gives no page to visit.
int32_t rec_pages(const RecModel& m, int32_t n, int32_t len);

struct RecRequest {
  int32_t start;
  int count;
  bool operator==(const RecRequest& o) const { return start == o.start && count == o.count; }
};
int rec_requests(const RecLayout& l);           // block reads a page
RecRequest rec_request(const RecLayout& l, int b);  // block b of a page, from register 6
int rec_offset(const RecLayout& l, int j);      // reply byte where record j of a block begins
int32_t rec_first_row(const RecModel& m, int32_t r);  // grid row of record r's first row (r from 1)

}  // namespace meter
