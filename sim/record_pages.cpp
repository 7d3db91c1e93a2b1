/*
 * Serves stored records as paged registers. set fixes the record count and length. record builds
 * record j through record_contents and raises the last byte of each record marked corrupt. word
 * maps a page and register either to a page_info word or to a word of a record on that page.
 * report_page and report_count change only what page_info shows, never the records. word reads
 * records through a one-record cache; set and corrupt invalidate that cache so that a changed
 * record is rebuilt.
 */
#include "sim/record_pages.h"

#include "sim/record_contents.h"
#include "sim/register_map.h"

namespace sim {

namespace {

constexpr int kInfoRegs = 6;
// kSize is 0x10000, so with six info registers a page holds 2 * 65530 = 131060 record bytes.
constexpr int kPageBytes = 2 * (RegisterMap::kSize - kInfoRegs);

// Record length in bytes for each model; a value outside the switch falls back to 112.
int model_length(Model m) {
  switch (m) {
    case Model::velmar: return 112;
    case Model::korvin: return 548;
    case Model::tessra: return 424;
  }
  return 112;
}

// For example, 112 passes: it is at least 8, a multiple of 4 and no more than a page; 110 fails
// because it is not a multiple of 4.
bool usable(int length) { return length >= 8 && length % 4 == 0 && length <= kPageBytes; }

}  // namespace

// length_ is preset to the model's length so that a length of 0 in set picks it; if set rejects
// the arguments, the count stays 0.
RecordPages::RecordPages(Model model, int count, int length) : model_(model), length_(model_length(model)) {
  set(count, length);
}

bool RecordPages::set(int count, int length) {
  if (length == 0) length = length_;
  if (count < 0 || !usable(length)) return false;
  count_ = count;
  length_ = length;
  corrupt_.clear();
  count_report_.reset();
  cached_j_ = -1;
  return true;
}

// For example, a length of 112 gives 131060 / 112 = 1170 records on each page.
int RecordPages::per_page() const { return kPageBytes / length_; }

QByteArray RecordPages::record(int64_t j) const {
  if (j < 0 || j >= count_) return {};
  QByteArray r = record_contents(model_, length_, j);
  if (corrupt_.count(j)) {
    const int at = length_ - 1;  // the checksum's low byte, so the sum is off by one
    r[at] = char(uint8_t(r[at]) + 1);
  }
  return r;
}

void RecordPages::corrupt(int64_t j) {
  corrupt_.insert(j);
  cached_j_ = -1;
}

void RecordPages::report_page(uint32_t page, uint32_t reported) {
  if (page == reported)
    reports_.erase(page);
  else
    reports_[page] = reported;
}

void RecordPages::report_count(int32_t reported) { count_report_ = reported; }

void RecordPages::command(int32_t rec_ctl) {
  // Only code 2 acts: it empties the records, keeps the length and drops any count override; every
  // other code is ignored.
  if (rec_ctl == 2) set(0, length_);
}

const QByteArray& RecordPages::cached(int64_t j) const {
  if (cached_j_ != j) {
    cache_ = record(j);
    cached_j_ = j;
  }
  return cache_;
}

bool RecordPages::word(uint32_t page, int addr, uint16_t* w) const {
  // Returning false on page 0 lets the register map fall through to its own registers there.
  if (page == 0) return false;
  if (addr < kInfoRegs) {
    const auto report = reports_.find(page);
    // Three 32-bit values: addr / 2 picks one, an even addr gives its high half and an odd one its
    // low half, so addr 3 is the low word of the count.
    const uint32_t info[3] = {report == reports_.end() ? page : report->second,
                              uint32_t(count_report_.value_or(count_)), uint32_t(length_)};
    const uint32_t v = info[addr / 2];
    *w = uint16_t(addr % 2 ? v & 0xFFFF : v >> 16);
    return true;
  }
  const int record_regs = length_ / 2;
  const int k = (addr - kInfoRegs) / record_regs;
  // For example, with length 112 (56 registers), page 2 and addr 6 + 56 * 3 = 174: k = 3 and j =
  // 1170 + 3 = 1173.
  const int64_t j = int64_t(page - 1) * per_page() + k;
  *w = 0;
  // A register past the last whole record on the page, or past the last stored record, reads 0 but
  // still counts as presented.
  if (k < per_page() && j < count_) {
    const QByteArray& r = cached(j);
    const int at = 2 * ((addr - kInfoRegs) % record_regs);
    *w = uint16_t((uint8_t(r[at]) << 8) | uint8_t(r[at + 1]));
  }
  return true;
}

}  // namespace sim
