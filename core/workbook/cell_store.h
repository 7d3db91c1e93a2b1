#pragma once
// The cell texts of one sheet. Only cells holding text cost memory: rows in order, each row's
// cells sorted by column, texts as UTF-8 so that short ones stay inside the string object.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace meter {

class CellStore {
 public:
  QString get(int32_t row, int32_t col) const;
  // An empty text removes the cell.
  void put(int32_t row, int32_t col, const QString& text);
  void put_utf8(int32_t row, int32_t col, std::string text);
  // Removes every cell of rows r1..r2, columns c1..c2.
  void clear(int32_t r1, int32_t c1, int32_t r2, int32_t c2);

  size_t size() const { return count_; }
  int32_t last_row() const { return rows_.empty() ? 0 : rows_.rbegin()->first; }
  int32_t last_col() const;

  // f(row, col, const std::string& utf8) for every cell, rows in order, columns ascending.
  template <class F>
  void for_each(F&& f) const {
    for (const auto& [row, cells] : rows_)
      for (const auto& [col, text] : cells) f(row, col, text);
  }

  bool operator==(const CellStore& o) const { return count_ == o.count_ && rows_ == o.rows_; }
  bool operator!=(const CellStore& o) const { return !(*this == o); }

 private:
  using Row = std::vector<std::pair<int32_t, std::string>>;
  std::map<int32_t, Row> rows_;
  size_t count_ = 0;
};

}  // namespace meter
