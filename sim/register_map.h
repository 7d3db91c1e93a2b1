#pragma once
// The meter's holding registers: the page word in registers 0 and 1, blocks that the page
// word selects, and plain memory under everything else.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// The page the page word selects; bits 30 and 31 are flags around the harmonics reads.
inline uint32_t page_of(uint32_t page_word) { return page_word & 0x3FFFFFFFu; }

// A block of registers that the meter presents while the page word selects it.
struct RegTable {
  QString name;
  int base = 0;
  std::vector<uint16_t> words;
  std::function<bool(uint32_t page)> shown;  // by page number; empty: on every page

  bool covers(int addr) const { return addr >= base && addr < base + int(words.size()); }
  bool shown_on(uint32_t page) const { return !shown || shown(page); }
};

class RegisterMap {
 public:
  static constexpr int kSize = 0x10000;

  RegisterMap();

  int add_table(RegTable t);  // index for table(); lies over earlier tables where they overlap
  RegTable& table(int index) { return tables_[size_t(index)]; }
  const RegTable& table(int index) const { return tables_[size_t(index)]; }

  // What the master reads and what its writes change, on the page selected now.
  uint16_t read(int addr) const;
  void write(int addr, uint16_t value);
  std::vector<uint16_t> read_block(int start, int count) const;

  // Setup access: also reaches a table that the current page hides.
  void set(int addr, uint16_t value);

  uint32_t page_word() const { return (uint32_t(page_regs_[0]) << 16) | page_regs_[1]; }
  void set_page_word(uint32_t pw);

 private:
  int table_at(int addr, bool shown_only) const;  // -1: none
  uint16_t* word_at(int addr, bool shown_only);

  uint16_t page_regs_[2] = {0, 0};
  std::vector<RegTable> tables_;
  std::vector<uint16_t> plain_;
};

}  // namespace sim
