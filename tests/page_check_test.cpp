// The page read-back after a lock, as each window reads and tells it: the page's value and
// bits, the page expected, and what a failed read shows.
#include <gtest/gtest.h>

#include "link/page_check.h"
#include "tests/support/qstring_print.h"

using namespace meter;

namespace {

TxResult read(std::vector<double> v) { return {true, std::move(v), {}, Status::ok}; }
TxResult failed(Status status, const QString& why = {}) { return {false, {0}, why, status}; }

TEST(PageCheck, EachWindowsRow) {
  struct Case {
    const char* name;
    const PageRow& row;
    TxResult r;
    int32_t locked;
    bool read;
    const char* message;
  };
  const Case cases[] = {
      // main: page 0 in the low byte of the second word
      {"main page 0", page_rows::main, read({7, 0}), 0, true, ""},
      {"main high byte", page_rows::main, read({0, 0x300}), 0, true, ""},
      {"main page 2", page_rows::main, read({0, 0x102}), 0, true, "页面位置为第2页，请重新定位！"},
      {"main silent", page_rows::main, failed(Status::no_reply), 0, false, "召测页面信息失败！\n\r"},
      {"main no port", page_rows::main, failed(Status::error, "no port"), 0, false, "召测页面信息失败！\n\rno port"},
      // harmonics: the same read, page 0 expected whatever was locked, no line end
      {"harmonics page 0", page_rows::harmonics, read({0, 0}), int32_t(0x80000000u), true, ""},
      {"harmonics page 3", page_rows::harmonics, read({0, 3}), 0, true, "页面位置为第3页，请重新定位！"},
      {"harmonics bad crc", page_rows::harmonics, failed(Status::bad_reply), 0, false, "召测页面信息失败！"},
      {"harmonics no port", page_rows::harmonics, failed(Status::error, "no port"), 0, false, "召测页面信息失败！\nno port"},
      // records: the first of three longs, whole, against the page locked; a failed read shows page 0
      {"records page 5", page_rows::records, read({5, 10, 112}), 5, true, ""},
      {"records page 256", page_rows::records, read({256, 10, 112}), 1, true, "页面位置为第256页，请重新定位！"},
      {"records page 3 of 5", page_rows::records, read({3, 10, 112}), 5, true, "页面位置为第3页，请重新定位！"},
      {"records two values", page_rows::records, read({1, 10}), 1, false, "召测页面信息失败！\n\r页面位置为第0页，请重新定位！"},
      {"records no port", page_rows::records, failed(Status::error, "no port"), 1, false,
       "召测页面信息失败！\n\r页面位置为第0页，请重新定位！\nno port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageCheck got = check_page(c.row, c.r, c.locked);
    EXPECT_EQ(got.read, c.read);
    EXPECT_EQ(got.message, QString::fromUtf8(c.message));
    EXPECT_EQ(bool(got), !*c.message);
  }
}

}  // namespace
