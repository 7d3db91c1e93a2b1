#include "core/workbook/cell_store.h"

#include <algorithm>
#include <iterator>

namespace meter {

namespace {

using Cell = std::pair<int32_t, std::string>;

bool col_less(const Cell& c, int32_t col) { return c.first < col; }

}  // namespace

QString CellStore::get(int32_t row, int32_t col) const {
  const auto r = rows_.find(row);
  if (r == rows_.end()) return QString();
  const auto c = std::lower_bound(r->second.begin(), r->second.end(), col, col_less);
  if (c == r->second.end() || c->first != col) return QString();
  return QString::fromStdString(c->second);
}

void CellStore::put(int32_t row, int32_t col, const QString& text) {
  put_utf8(row, col, text.toStdString());
}

void CellStore::put_utf8(int32_t row, int32_t col, std::string text) {
  if (text.empty()) {
    const auto r = rows_.find(row);
    if (r == rows_.end()) return;
    const auto c = std::lower_bound(r->second.begin(), r->second.end(), col, col_less);
    if (c == r->second.end() || c->first != col) return;
    r->second.erase(c);
    --count_;
    if (r->second.empty()) rows_.erase(r);
    return;
  }
  Row& cells = rows_[row];
  // Grids are mostly filled left to right, so appending is the common case.
  if (cells.empty() || cells.back().first < col) {
    cells.emplace_back(col, std::move(text));
    ++count_;
    return;
  }
  const auto c = std::lower_bound(cells.begin(), cells.end(), col, col_less);
  if (c->first == col) {
    c->second = std::move(text);
  } else {
    cells.emplace(c, col, std::move(text));
    ++count_;
  }
}

void CellStore::clear(int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
  if (r1 > r2 || c1 > c2) return;
  for (auto r = rows_.lower_bound(r1); r != rows_.end() && r->first <= r2;) {
    Row& cells = r->second;
    const auto from = std::lower_bound(cells.begin(), cells.end(), c1, col_less);
    auto to = from;
    while (to != cells.end() && to->first <= c2) ++to;
    count_ -= size_t(to - from);
    cells.erase(from, to);
    r = cells.empty() ? rows_.erase(r) : std::next(r);
  }
}

int32_t CellStore::last_col() const {
  int32_t last = 0;
  for (const auto& [row, cells] : rows_) last = std::max(last, cells.back().first);
  return last;
}

}  // namespace meter
