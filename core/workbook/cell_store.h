#pragma once
// The cell texts of one sheet. Only cells holding text cost memory, and little more than their
// UTF-8 bytes: each row is one block of its cells packed in column order (column and length as
// variable-length numbers, then the bytes), the rows a sorted array. A log of 65535 readings of 27
// short texts then takes about what its texts take, not 40 bytes a cell on top.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace meter {

namespace cells {

// Unsigned LEB128: seven bits a byte, low bits first.
inline uint32_t read_varint(const char*& p) {
  uint32_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(*p++);
    v |= uint32_t(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
}

// One row: its cells packed, columns ascending. The block may hold spare room while the row is
// being filled; the store gives it back once another row is written.
class Row {
 public:
  explicit Row(int32_t row) : row_(row) {}
  Row(const Row& o);
  Row(Row&& o) noexcept;
  Row& operator=(const Row& o);
  Row& operator=(Row&& o) noexcept;
  ~Row();

  int32_t row() const { return row_; }
  int32_t last_col() const { return last_col_; }
  bool empty() const { return size_ == 0; }
  std::string_view bytes() const { return {data_, size_}; }

  // f(col, utf8) for every cell, columns ascending.
  template <class F>
  void for_each(F&& f) const {
    const char* p = data_;
    const char* const end = data_ + size_;
    while (p < end) {
      const auto col = int32_t(read_varint(p));
      const uint32_t len = read_varint(p);
      f(col, std::string_view(p, len));
      p += len;
    }
  }

  std::string_view get(int32_t col) const;
  // An empty text removes the cell. The change in the row's cell count: +1, 0 or -1.
  int put(int32_t col, std::string_view text);
  size_t clear(int32_t c1, int32_t c2);  // cells removed
  void trim();                                  // gives back the spare room

 private:
  // Replaces bytes [from, to) by the encoded cell (nothing when text is null).
  void splice(uint32_t from, uint32_t to, int32_t col, const std::string_view* text);
  void reserve(uint32_t size);

  int32_t row_;
  int32_t last_col_ = 0;
  uint32_t size_ = 0;
  uint32_t cap_ = 0;
  char* data_ = nullptr;
};

}  // namespace cells

class CellStore {
 public:
  QString get(int32_t row, int32_t col) const;
  // An empty text removes the cell.
  void put(int32_t row, int32_t col, const QString& text);
  void put_utf8(int32_t row, int32_t col, std::string_view text);
  // Removes every cell of rows r1..r2, columns c1..c2.
  void clear(int32_t r1, int32_t c1, int32_t r2, int32_t c2);

  size_t size() const { return count_; }
  int32_t last_row() const { return rows_.empty() ? 0 : rows_.back().row(); }
  int32_t last_col() const;

  // f(row, col, std::string_view utf8) for every cell, rows in order, columns ascending.
  template <class F>
  void for_each(F&& f) const {
    for (const cells::Row& r : rows_) r.for_each([&](int32_t col, std::string_view text) { f(r.row(), col, text); });
  }

  bool operator==(const CellStore& o) const;
  bool operator!=(const CellStore& o) const { return !(*this == o); }

 private:
  const cells::Row* find(int32_t row) const;
  // The row's block, made when missing; the block last grown is trimmed when another one is.
  cells::Row& open(int32_t row);

  std::vector<cells::Row> rows_;  // ascending by row
  size_t count_ = 0;
  int64_t growing_ = kNone;  // the row whose block may hold spare room
  static constexpr int64_t kNone = INT64_MIN;
};

}  // namespace meter
