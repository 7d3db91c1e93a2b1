// Files of any content through the `.vts` reader. A workbook that reads must write, and what
// was written must read back as the same workbook, again and again.
#include <QFile>

#include "core/workbook/workbook.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"

using namespace meter;

namespace {

QString put_file(const char* name, const uint8_t* data, size_t size) {
  const QString path = scratch_dir().filePath(QString::fromLatin1(name));
  QFile f(path);
  FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  FUZZ_CHECK(f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_CHECK(scratch_dir().isValid());
  Workbook book;
  const Workbook empty;
  const IoResult r = book.read_vts(put_file("in.vts", data, size));
  if (!r) {
    FUZZ_CHECK(!r.error.isEmpty());
    FUZZ_CHECK(book == empty);  // a file that cannot be read changes nothing
    return 0;
  }
  FUZZ_CHECK(book.sheet_count() >= 1);
  FUZZ_CHECK(book.active_sheet() >= 1 && book.active_sheet() <= book.sheet_count());
  for (int s = 1; s <= book.sheet_count(); ++s) {
    const Sheet& sh = book.sheet(s);
    FUZZ_CHECK(sh.shown_rows() >= sh.cells.last_row() && sh.shown_cols() >= sh.cells.last_col());
  }

  const QString once = scratch_dir().filePath(QStringLiteral("once.vts"));
  const QString twice = scratch_dir().filePath(QStringLiteral("twice.vts"));
  FUZZ_CHECK(book.write_vts(once));
  Workbook first;
  FUZZ_CHECK(first.read_vts(once));
  FUZZ_CHECK(first == book);
  FUZZ_CHECK(first.write_vts(twice));
  Workbook second;
  FUZZ_CHECK(second.read_vts(twice));
  FUZZ_CHECK(first == second);
  return 0;
}
