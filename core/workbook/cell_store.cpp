/*
 * Packs a sheet's cell texts into one byte block per row and keeps those rows in a vector sorted
 * by row number. Each cell is stored as its column and byte length, both LEB128 varints, followed
 * by the UTF-8 bytes, with columns ascending. Lookups walk a block with place_of, and edits go
 * through Row::splice, which shifts the tail and writes one cell in place. Row::put and Row::clear
 * report how many cells they added or removed, so CellStore keeps count_ without rescanning.
 * CellStore::open records in growing_ the one row whose block may carry spare capacity, and trims
 * that row when a different one is opened.
 */
#include "core/workbook/cell_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace meter {

namespace cells {

namespace {

// The smallest block a row allocates, so the first few cells of a new row do not each cause a
// realloc.
constexpr uint32_t kFirstBlock = 64;

// Counts one byte for every started group of seven bits: 127 takes 1 byte, while 128 and 300 each
// take 2.
int varint_size(uint32_t v) {
  int n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// Writes the low seven bits first and sets the top bit on every byte but the last. It returns the
// position after the number, and the caller must have room for varint_size(v) bytes.
char* write_varint(char* p, uint32_t v) {
  while (v >= 0x80) {
    *p++ = char((v & 0x7F) | 0x80);
    v >>= 7;
  }
  *p++ = char(v);
  return p;
}

// A cell with column 5 and a 3-byte text takes 1 + 1 + 3 = 5 bytes.
uint32_t encoded_size(int32_t col, std::string_view text) {
  return uint32_t(varint_size(uint32_t(col)) + varint_size(uint32_t(text.size())) + text.size());
}

// Where a column's cell is, or would be: the offsets of its bytes, and whether it is there.
struct Place {
  uint32_t from = 0;
  uint32_t to = 0;
  bool found = false;
};

// Stops at the first cell whose column is at least col. If that cell is col itself, [from, to) are
// its bytes; otherwise from is where a new cell must be inserted. Past every cell, both offsets
// are size, which is the append position.
Place place_of(const char* data, uint32_t size, int32_t col) {
  const char* p = data;
  const char* const end = data + size;
  while (p < end) {
    const char* const start = p;
    const auto c = int32_t(read_varint(p));
    const uint32_t len = read_varint(p);
    p += len;
    if (c >= col) return {uint32_t(start - data), uint32_t(p - data), c == col};
  }
  return {size, size, false};
}

}  // namespace

// Copies only the used bytes, so the copy carries no spare room; an empty source leaves data_
// null.
Row::Row(const Row& o) : row_(o.row_), last_col_(o.last_col_) {
  if (!o.size_) return;
  data_ = static_cast<char*>(std::malloc(o.size_));
  if (!data_) throw std::bad_alloc();
  std::memcpy(data_, o.data_, o.size_);
  size_ = cap_ = o.size_;
}

// Leaves the source with no block, so its destructor frees nothing.
Row::Row(Row&& o) noexcept
    : row_(o.row_), last_col_(o.last_col_), size_(o.size_), cap_(o.cap_), data_(o.data_) {
  o.size_ = o.cap_ = 0;
  o.data_ = nullptr;
}

// Builds the copy first and then move-assigns it, so a bad_alloc leaves this row as it was.
Row& Row::operator=(const Row& o) {
  if (this != &o) *this = Row(o);
  return *this;
}

// The swap hands this row's old block to o, whose destructor frees it.
Row& Row::operator=(Row&& o) noexcept {
  std::swap(row_, o.row_);
  std::swap(last_col_, o.last_col_);
  std::swap(size_, o.size_);
  std::swap(cap_, o.cap_);
  std::swap(data_, o.data_);
  return *this;
}

Row::~Row() { std::free(data_); }

// Does nothing when the capacity already suffices. Otherwise it grows to the largest of the need,
// half again the old capacity and kFirstBlock; for example, capacity 64 needing 70 becomes 96. On
// failure it throws, and the old block and its bytes stay intact.
void Row::reserve(uint32_t size) {
  if (size <= cap_) return;
  // Geometric growth while a row fills; trim() gives the rest back.
  const uint32_t cap = std::max({size, cap_ + cap_ / 2, kFirstBlock});
  char* grown = static_cast<char*>(std::realloc(data_, cap));
  if (!grown) throw std::bad_alloc();
  data_ = grown;
  cap_ = cap;
}

// An empty row frees its block outright, so a row emptied by removals holds no memory.
void Row::trim() {
  if (cap_ == size_) return;
  if (size_ == 0) {
    std::free(data_);
    data_ = nullptr;
  } else if (char* fit = static_cast<char*>(std::realloc(data_, size_))) {
    data_ = fit;
  } else {
    return;  // keeps the larger block
  }
  cap_ = size_;
}

// A missing cell reads as an empty view. The view points into data_, so any later put, clear or
// trim on this row can leave it dangling.
std::string_view Row::get(int32_t col) const {
  const Place at = place_of(data_, size_, col);
  if (!at.found) return {};
  const char* p = data_ + at.from;
  read_varint(p);
  const uint32_t len = read_varint(p);
  return {p, len};
}

// Computes the new size, grows the block, and then moves the bytes from to onward to just past the
// new cell before writing it. memmove is needed because the source and destination overlap. For
// example, removing a 4-byte cell from a 10-byte row leaves size 6.
void Row::splice(uint32_t from, uint32_t to, int32_t col, const std::string_view* text) {
  const uint32_t add = text ? encoded_size(col, *text) : 0;
  const uint32_t size = size_ - (to - from) + add;
  reserve(size);
  std::memmove(data_ + from + add, data_ + to, size_ - to);
  if (text) {
    char* p = write_varint(data_ + from, uint32_t(col));
    p = write_varint(p, uint32_t(text->size()));
    if (!text->empty()) std::memcpy(p, text->data(), text->size());
  }
  size_ = size;
}

// last_col_ is kept as the highest column present, so writing beyond it can append without
// scanning. The return value feeds CellStore::count_.
int Row::put(int32_t col, std::string_view text) {
  // Grids fill left to right, so a new last cell is the common case.
  if (size_ == 0 || col > last_col_) {
    // Emptying a cell beyond the last one changes nothing.
    if (text.empty()) return 0;
    splice(size_, size_, col, &text);
    last_col_ = col;
    return 1;
  }
  const Place at = place_of(data_, size_, col);
  if (text.empty()) {
    if (!at.found) return 0;
    // If the removed cell was the last one, last_col_ is recomputed by walking what remains; a row
    // left empty ends with last_col_ 0.
    const bool last = at.to == size_;
    splice(at.from, at.to, col, nullptr);
    if (last) {
      last_col_ = 0;
      for_each([this](int32_t c, std::string_view) { last_col_ = c; });
    }
    return -1;
  }
  // Overwrites the found cell, or inserts before the next larger column. last_col_ stays because
  // col is not above it.
  splice(at.from, at.found ? at.to : at.from, col, &text);
  return at.found ? 0 : 1;
}

// Because columns ascend, the cells in c1..c2 form one contiguous run, which a single splice
// removes.
size_t Row::clear(int32_t c1, int32_t c2) {
  const Place first = place_of(data_, size_, c1);
  if (first.from == size_) return 0;
  size_t removed = 0;
  uint32_t to = first.from;
  const char* p = data_ + first.from;
  const char* const end = data_ + size_;
  while (p < end) {
    const char* q = p;
    if (int32_t(read_varint(q)) > c2) break;
    const uint32_t len = read_varint(q);
    p = q + len;
    to = uint32_t(p - data_);
    ++removed;
  }
  if (!removed) return 0;
  const bool tail = to == size_;
  // The column argument is ignored here, since no text is written.
  splice(first.from, to, 0, nullptr);
  if (tail) {
    last_col_ = 0;
    for_each([this](int32_t c, std::string_view) { last_col_ = c; });
  }
  return removed;
}

}  // namespace cells

namespace {

// The comparator for lower_bound, valid only because rows_ stays sorted by row.
bool row_less(const cells::Row& r, int32_t row) { return r.row() < row; }

}  // namespace

// Checks the last row first, because writes mostly land there, and only then binary-searches.
const cells::Row* CellStore::find(int32_t row) const {
  if (!rows_.empty() && rows_.back().row() == row) return &rows_.back();
  const auto r = std::lower_bound(rows_.begin(), rows_.end(), row, row_less);
  return r != rows_.end() && r->row() == row ? &*r : nullptr;
}

// Trims the previous growing row before switching, so at most one row holds spare room. A new row
// goes at the end or at its sorted place, and the returned reference is valid only until rows_
// changes again.
cells::Row& CellStore::open(int32_t row) {
  if (growing_ != row && growing_ != kNone) {
    if (cells::Row* g = const_cast<cells::Row*>(find(int32_t(growing_)))) g->trim();
  }
  growing_ = row;
  if (rows_.empty() || rows_.back().row() < row) return rows_.emplace_back(row);
  const auto r = std::lower_bound(rows_.begin(), rows_.end(), row, row_less);
  if (r != rows_.end() && r->row() == row) return *r;
  return *rows_.emplace(r, row);
}

QString CellStore::get(int32_t row, int32_t col) const {
  const cells::Row* r = find(row);
  if (!r) return QString();
  const std::string_view t = r->get(col);
  return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

void CellStore::put(int32_t row, int32_t col, const QString& text) {
  // Most texts are short numbers: ASCII goes straight across, the rest through UTF-8.
  char ascii[64];
  const qsizetype n = text.size();
  // A text of up to 64 UTF-16 units that is all ASCII is copied byte for byte into the stack
  // buffer. A longer text, or one with any non-ASCII unit, takes the toUtf8 path instead.
  if (n <= qsizetype(sizeof ascii)) {
    const QChar* c = text.constData();
    qsizetype i = 0;
    for (; i < n && c[i].unicode() < 0x80; ++i) ascii[i] = char(c[i].unicode());
    if (i == n) {
      put_utf8(row, col, std::string_view(ascii, size_t(n)));
      return;
    }
  }
  const QByteArray u = text.toUtf8();
  put_utf8(row, col, std::string_view(u.constData(), size_t(u.size())));
}

void CellStore::put_utf8(int32_t row, int32_t col, std::string_view text) {
  // Removal never creates a row. A row left empty is erased, so rows_ holds only rows that have
  // cells, and growing_ is reset so open never looks for an erased row.
  if (text.empty()) {
    const cells::Row* found = find(row);
    if (!found) return;
    auto* r = const_cast<cells::Row*>(found);
    if (r->put(col, text) == 0) return;
    --count_;
    if (r->empty()) {
      if (growing_ == row) growing_ = kNone;
      // Turns the pointer returned by find back into an index for erase.
      rows_.erase(rows_.begin() + (r - rows_.data()));
    }
    return;
  }
  count_ += size_t(open(row).put(col, text));
}

void CellStore::clear(int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
  if (r1 > r2 || c1 > c2) return;
  const auto first = std::lower_bound(rows_.begin(), rows_.end(), r1, row_less);
  auto last = first;
  // Every row in r1..r2 is cleared first; the rows left empty are then erased in one pass.
  for (; last != rows_.end() && last->row() <= r2; ++last) count_ -= last->clear(c1, c2);
  rows_.erase(std::remove_if(first, last, [](const cells::Row& r) { return r.empty(); }), last);
  // Resets growing_ if its row was just erased.
  if (growing_ != kNone && !find(int32_t(growing_))) growing_ = kNone;
}

// No overall maximum is stored, so every row is scanned; the result is 0 for an empty store.
int32_t CellStore::last_col() const {
  int32_t last = 0;
  for (const cells::Row& r : rows_) last = std::max(last, r.last_col());
  return last;
}

// Because the encoding is minimal and columns ascend, equal cells always pack to equal bytes, so
// comparing bytes compares contents; spare capacity is not compared.
bool CellStore::operator==(const CellStore& o) const {
  if (count_ != o.count_ || rows_.size() != o.rows_.size()) return false;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].row() != o.rows_[i].row() || rows_[i].bytes() != o.rows_[i].bytes()) return false;
  return true;
}

}  // namespace meter
