#pragma once
// The stored records and the pages that present them. Page n (from 1) shows `page_info` in
// registers 0 to 5 (page number, record count N, record length L, 32-bit each) and from
// register 6 as many whole records as fit below the end of the map, back to back; records
// fill page 1 first. Registers past the stored records read 0.
#include <QByteArray>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "sim/meter_sim.h"

namespace sim {

class RecordPages {
 public:
  RecordPages(Model model, int count, int length);  // length 0: the model's own
  // False, changing nothing, for a negative count or a length that is no whole number of
  // 32-bit words from 8 bytes up to one record a page. length 0 keeps the length.
  bool set(int count, int length);
  int count() const { return count_; }
  int length() const { return length_; }
  int per_page() const;

  QByteArray record(int64_t j) const;  // record j (from 0) as the meter sends it
  void corrupt(int64_t j);             // its checksum word no longer matches its bytes
  void report_page(uint32_t page, uint32_t reported);  // page_info of page names `reported`
  void report_count(int32_t reported);                 // page_info counts `reported` (until set)
  void command(int32_t rec_ctl);       // 2 clears the records

  bool word(uint32_t page, int addr, uint16_t* w) const;  // the pages as a PageView

 private:
  const QByteArray& cached(int64_t j) const;

  Model model_;
  int count_ = 0;
  int length_ = 0;
  std::set<int64_t> corrupt_;
  std::map<uint32_t, uint32_t> reports_;
  std::optional<int32_t> count_report_;
  mutable int64_t cached_j_ = -1;  // a block read walks the records in order
  mutable QByteArray cache_;
};

}  // namespace sim
