/*
 * Implements the in-memory workbook: a vector of sheets addressed from 1, each with a CellStore
 * and counts that set_cell raises and clear_cells lowers. Public calls treat an out-of-range sheet
 * as empty or as a no-op, while sheet() throws through vector::at.
 */
#include "core/workbook/workbook.h"

#include <algorithm>

namespace meter {

int32_t Sheet::shown_rows() const { return std::max({rows, min_rows, cells.last_row()}); }

bool Sheet::operator==(const Sheet& o) const {
  return name == o.name && rows == o.rows && cols == o.cols && min_rows == o.min_rows &&
         headings == o.headings && widths == o.widths && cells == o.cells;
}

Workbook::Workbook() { add_sheet(QStringLiteral("Sheet1")); }

Sheet& Workbook::sheet(int s) { return sheets_.at(size_t(s - 1)); }

const Sheet& Workbook::sheet(int s) const { return sheets_.at(size_t(s - 1)); }

int Workbook::add_sheet(const QString& name) {
  sheets_.emplace_back();
  sheets_.back().name = name;
  return sheet_count();
}

void Workbook::set_active_sheet(int s) {
  if (valid(s)) active_ = s;
}

QString Workbook::cell(int s, int32_t row, int32_t col) const {
  if (!valid(s)) return QString();
  return sheet(s).cells.get(row, col);
}

void Workbook::set_cell(int s, int32_t row, int32_t col, const QString& text) {
  if (!valid(s) || row < 1 || col < 1) return;
  Sheet& sh = sheet(s);
  sh.cells.put(row, col, text);
  if (text.isEmpty()) return;
  sh.rows = std::max(sh.rows, row);
  sh.cols = std::max(sh.cols, col);
}

void Workbook::clear_cells(int s, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
  if (!valid(s)) return;
  r1 = std::max(r1, 1);
  c1 = std::max(c1, 1);
  if (r1 > r2 || c1 > c2) return;
  Sheet& sh = sheet(s);
  sh.cells.clear(r1, c1, r2, c2);
  // The row count is lowered only when the range reaches it. It drops to the row before r1 unless
  // a later row still holds text: for example, with 10 rows, clearing rows 5..12 while row 7 keeps
  // text elsewhere gives max(4, 7) = 7.
  if (r2 >= sh.rows) sh.rows = std::max(std::min(sh.rows, r1 - 1), sh.cells.last_row());
}

bool Workbook::operator==(const Workbook& o) const {
  return active_ == o.active_ && sheets_ == o.sheets_;
}

}  // namespace meter
