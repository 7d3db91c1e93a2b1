#pragma once
// The meter's holding registers: the page word in registers 0 and 1, blocks that the page
// word selects, the stored-record pages composed on demand, and plain memory under everything.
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

// Registers the meter composes when it is read (the stored-record pages): sets *word and
// returns true where page presents something at addr.
using PageView = std::function<bool(uint32_t page, int addr, uint16_t* word)>;

class RegisterMap {
 public:
  static constexpr int kSize = 0x10000;

  RegisterMap();

  int add_table(RegTable t);  // index for table(); lies over earlier tables where they overlap
  RegTable& table(int index) { return tables_[size_t(index)]; }
  const RegTable& table(int index) const { return tables_[size_t(index)]; }
  void set_page_view(PageView view) { view_ = std::move(view); }  // lies under the tables

  // What the master reads on the page selected now (registers 0 and 1 too, where the view
  // presents them), and on page 0.
  uint16_t read(int addr) const { return read_on(page_of(page_word()), addr); }
  uint16_t read_on(uint32_t page, int addr) const;
  std::vector<uint16_t> read_block(int start, int count) const;

  // The master's writes: registers 0 and 1 are the page word; every other write lands in the
  // registers of page 0 (the settings take writes whatever page the meter presents).
  void write(int addr, uint16_t value);

  // Setup access: also reaches a table that the current page hides.
  void set(int addr, uint16_t value);

  uint32_t page_word() const { return (uint32_t(page_regs_[0]) << 16) | page_regs_[1]; }
  void set_page_word(uint32_t pw);

 private:
  int table_at(int addr, uint32_t page, bool shown_only) const;  // -1: none
  uint16_t* word_at(int addr, uint32_t page, bool shown_only);

  uint16_t page_regs_[2] = {0, 0};
  std::vector<RegTable> tables_;
  std::vector<uint16_t> plain_;
  PageView view_;
};

}  // namespace sim
