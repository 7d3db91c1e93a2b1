#pragma once
// A workbook of sheets of text cells, without widgets. Sheets, rows and columns count from 1.
// Storage holds only the cells in use.
#include "core/workbook/cell_store.h"
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace meter {

struct IoResult {
  bool ok = true;
  QString error;  // description when !ok
  explicit operator bool() const { return ok; }
};

struct Sheet {
  QString name;
  int32_t rows = 0;      // last row in use (`RowCount`); a put below it raises it
  int32_t cols = 0;      // columns shown, at least the last column holding text
  int32_t min_rows = 0;  // rows a view shows at least (a design's fixed extent)
  std::map<int32_t, QString> headings;  // column -> heading text (empty: letters)
  std::map<int32_t, int> widths;        // column -> width in pixels at zoom 100
  CellStore cells;

  // The extent a view shows: every row in use or holding text, and the design's extent.
  int32_t shown_rows() const;
  int32_t shown_cols() const { return cols; }
  bool operator==(const Sheet& o) const;
  bool operator!=(const Sheet& o) const { return !(*this == o); }
};

class Workbook {
 public:
  Workbook();  // one empty sheet "Sheet1"

  int sheet_count() const { return int(sheets_.size()); }
  Sheet& sheet(int s);  // 1-based; out of range is a programming error (throws)
  const Sheet& sheet(int s) const;
  int add_sheet(const QString& name);  // the new sheet's number
  int active_sheet() const { return active_; }
  void set_active_sheet(int s);  // ignored when out of range

  // Out-of-range sheets, rows below 1 and columns below 1 read empty and are not written.
  QString cell(int s, int32_t row, int32_t col) const;
  // An empty text removes the cell and leaves the row count alone.
  void set_cell(int s, int32_t row, int32_t col, const QString& text);
  // When the range reaches the last row in use, rows from r1 on count as in use
  // only while they still hold text.
  void clear_cells(int s, int32_t r1, int32_t c1, int32_t r2, int32_t c2);

  // The grid's own format (ft_vts): UTF-8 JSON, see vts_format.cpp for its layout.
  IoResult read_vts(const QString& path);  // on failure the workbook is unchanged
  IoResult write_vts(const QString& path) const;  // whole file or nothing under that name
  // Excel export (ft_xls): every sheet, number-like texts as numbers in a format that keeps their
  // shown decimals. A sheet with column headings gets them as an extra first row, its cells one
  // row down.
  IoResult write_xlsx(const QString& path) const;  // whole file or nothing under that name

  bool operator==(const Workbook& o) const;
  bool operator!=(const Workbook& o) const { return !(*this == o); }

 private:
  bool valid(int s) const { return s >= 1 && s <= sheet_count(); }

  std::vector<Sheet> sheets_;
  int active_ = 1;
};

constexpr int ft_xls = 11;
constexpr int ft_vts = 12;

}  // namespace meter
