/*
 * Resolves each holding register to one of three stores: registers 0 and 1 hold the page word, a
 * table covering the address holds the words it shows, and plain memory holds the rest. Reads
 * consult the page view after the tables and before the stores beneath them. Tables are searched
 * from the newest, so a later table wins where tables overlap.
 */
#include "sim/register_map.h"

namespace sim {

RegisterMap::RegisterMap() : plain_(kSize, 0) {}

int RegisterMap::add_table(RegTable t) {
  tables_.push_back(std::move(t));
  return int(tables_.size()) - 1;
}

// Returns the newest covering table that is shown on page. Failing that, it returns the newest
// covering table even though it is hidden, unless shown_only is set, or -1.
int RegisterMap::table_at(int addr, uint32_t page, bool shown_only) const {
  int hidden = -1;
  for (int i = int(tables_.size()) - 1; i >= 0; --i) {  // a later table lies over an earlier one
    const RegTable& t = tables_[size_t(i)];
    if (!t.covers(addr)) continue;
    if (t.shown_on(page)) return i;
    if (hidden < 0) hidden = i;
  }
  return shown_only ? -1 : hidden;
}

uint16_t* RegisterMap::word_at(int addr, uint32_t page, bool shown_only) {
  // Addresses wrap into the 65536-register space, so no index can run past plain_.
  addr &= kSize - 1;
  if (addr < 2) return &page_regs_[addr];
  const int i = table_at(addr, page, shown_only);
  if (i < 0) return &plain_[size_t(addr)];
  RegTable& t = tables_[size_t(i)];
  return &t.words[size_t(addr - t.base)];
}

uint16_t RegisterMap::read_on(uint32_t page, int addr) const {
  addr &= kSize - 1;
  const int i = addr < 2 ? -1 : table_at(addr, page, true);
  if (i >= 0) {
    const RegTable& t = tables_[size_t(i)];
    return t.words[size_t(addr - t.base)];
  }
  uint16_t w = 0;
  // The view is asked before the stores beneath the tables, for registers 0 and 1 too.
  if (view_ && view_(page, addr, &w)) return w;
  return addr < 2 ? page_regs_[addr] : plain_[size_t(addr)];
}

std::vector<uint16_t> RegisterMap::read_block(int start, int count) const {
  // The page is fixed once, so every word of a block comes from the same page.
  const uint32_t page = page_of(page_word());
  std::vector<uint16_t> out(size_t(count < 0 ? 0 : count));
  for (size_t k = 0; k < out.size(); ++k) out[k] = read_on(page, start + int(k));
  return out;
}

// Resolving on page 0 with shown_only sends a write to a table shown on page 0, or else to plain
// memory, whatever page is selected now.
void RegisterMap::write(int addr, uint16_t value) { *word_at(addr, 0, true) = value; }

void RegisterMap::set(int addr, uint16_t value) { *word_at(addr, page_of(page_word()), false) = value; }

void RegisterMap::set_page_word(uint32_t pw) {
  page_regs_[0] = uint16_t(pw >> 16);
  page_regs_[1] = uint16_t(pw & 0xFFFF);
}

}  // namespace sim
