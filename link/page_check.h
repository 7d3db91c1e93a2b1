#pragma once
// The read-back of the meter's page after a page lock, for every window that locks one: one
// check and its texts, a row for each window's way of reading the page and telling it.
#include <QString>
#include <cstdint>

#include "link/frames.h"
#include "link/result.h"

namespace meter {

namespace page_text {
inline const QString info_failed = QStringLiteral("召测页面信息失败！");
QString misplaced(int32_t page);  // "页面位置为第%1页，请重新定位！"
}  // namespace page_text

struct PageRow {
  uint8_t type = tp_int16;  // the read of register 0
  int count = 2;
  int values = 2;           // the values that read gives; fewer is a failed read
  int value = 1;            // the value that holds the page
  int32_t mask = 0xff;      // the page's bits of it
  bool locked_page = false;  // the page expected is the page locked, else page 0
  bool failed_page = false;  // a failed read also shows the page line, as page 0
  QString failed_end;        // after the failure text
};

namespace page_rows {
inline const PageRow main{.failed_end = QStringLiteral("\n\r")};
// A line end would leave an empty line at the end of this window's box.
inline const PageRow harmonics{};
// The page, N records and L bytes a record, as three longs.
inline const PageRow records{.type = tp_int32, .count = 6, .values = 3, .value = 0, .mask = ~0,
                             .locked_page = true, .failed_page = true, .failed_end = QStringLiteral("\n\r")};
}  // namespace page_rows

struct PageCheck {
  bool read = false;  // the read-back came with all its values
  QString message;    // the box text, a failed transaction's description included; empty when all is well
  explicit operator bool() const { return message.isEmpty(); }
};
// `locked`: the page just locked, for a row that expects it back.
PageCheck check_page(const PageRow& row, const TxResult& r, int32_t locked = 0);

}  // namespace meter
