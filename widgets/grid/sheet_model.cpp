/*
 * Shows one sheet of a workbook as a table, reading every cell and heading from the workbook on
 * demand. Each change method writes the workbook first, then reports the touched cells through
 * announce and brings the row and column counts up to date through fit. While hold(true) is in
 * force, both are put off: announce only records spans, and hold(false) fits once and then reports
 * them.
 */
#include "widgets/grid/sheet_model.h"

#include <algorithm>

namespace meter {

SheetModel::SheetModel(Workbook* book, int sheet, QObject* parent)
    : QAbstractTableModel(parent), book_(book), sheet_(sheet) {
  const Sheet& sh = book_->sheet(sheet_);
  rows_ = std::min(sh.shown_rows(), kMaxShownRows);
  cols_ = std::min(sh.shown_cols(), kMaxShownCols);
}

int SheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int SheetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant SheetModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return QVariant();
  // Model rows and columns count from 0, the workbook's from 1.
  return book_->cell(sheet_, index.row() + 1, index.column() + 1);
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Vertical) return section + 1;
  const auto& headings = book_->sheet(sheet_).headings;
  const auto it = headings.find(section + 1);
  // A missing or empty heading falls back to letters.
  return it != headings.end() && !it->second.isEmpty() ? it->second : column_letters(section + 1);
}

void SheetModel::put(int32_t row, int32_t col, const QString& text) {
  // A reading writes every cell; a view repaints only those whose text changed.
  const bool changed = book_->cell(sheet_, row, col) != text;
  book_->set_cell(sheet_, row, col, text);
  if (changed) announce(row, col, row, col);
  if (!held_) fit();
}

void SheetModel::set_row_count(int32_t rows) {
  book_->sheet(sheet_).rows = std::max(rows, 0);
  if (!held_) fit();
}

void SheetModel::clear(int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
  book_->clear_cells(sheet_, r1, c1, r2, c2);
  announce(r1, c1, r2, c2);
  if (!held_) fit();
}

void SheetModel::hold(bool held) {
  held_ = held;
  if (held) return;
  // Fitting first lets announce clip the held spans to the new extent rather than the one the
  // views knew.
  fit();
  std::vector<Span> spans;
  spans.swap(held_spans_);
  for (const Span& s : spans) announce(s.r1, s.c1, s.r2, s.c2);
}

void SheetModel::announce(int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
  if (held_) {
    held_spans_.push_back({r1, c1, r2, c2});
    return;
  }
  const int top = std::max(r1, 1) - 1;
  const int left = std::max(c1, 1) - 1;
  const int bottom = std::min(r2, int32_t(rows_)) - 1;
  const int right = std::min(c2, int32_t(cols_)) - 1;
  if (top <= bottom && left <= right) emit dataChanged(index(top, left), index(bottom, right), {Qt::DisplayRole});
}

void SheetModel::fit() {
  const Sheet& sh = book_->sheet(sheet_);
  const int rows = std::min(sh.shown_rows(), kMaxShownRows);
  const int cols = std::min(sh.shown_cols(), kMaxShownCols);
  // Columns are only ever added here; rows are added or removed.
  if (cols > cols_) {
    beginInsertColumns(QModelIndex(), cols_, cols - 1);
    cols_ = cols;
    endInsertColumns();
  }
  if (rows > rows_) {
    beginInsertRows(QModelIndex(), rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  } else if (rows < rows_) {
    beginRemoveRows(QModelIndex(), rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
  }
}

QString SheetModel::column_letters(int32_t col) {
  QString s;
  // Letters are bijective base 26: col 28 gives (27 % 26) = 1, "B", then n = 27 / 26 = 1 gives
  // "A", so "AB".
  for (int64_t n = col; n > 0; n = (n - 1) / 26) s.prepend(QChar('A' + int((n - 1) % 26)));
  return s;
}

}  // namespace meter
