// Settings workbooks of any content into the link settings and the export folder, the way the
// main window takes them at start; what it writes at exit must give the same settings again.
#include <QFile>

#include "core/program_folder.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_dir.h"
#include "main/para_book.h"

using namespace meter;

namespace {

// The input as a settings file; when it is none, its lines as the settings cells.
Workbook book_of(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString path = scratch_dir().filePath(QStringLiteral("in.vts"));
  QFile f(path);
  FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
  f.close();
  Workbook book;
  if (book.read_vts(path)) return book;
  const QList<QByteArray> lines = bytes.split('\n');
  const int rows[] = {para::row_title, para::row_com_set,     para::row_com_set + 1, para::row_com_set + 2,
                      para::row_com_set + 3, para::row_com_set + 4, para::row_com_set + 5, para::row_xls_path};
  for (qsizetype k = 0; k < lines.size() && k < qsizetype(std::size(rows)); ++k)
    book.set_cell(1, rows[k], 1, QString::fromUtf8(lines[k]));
  return book;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FUZZ_CHECK(scratch_dir().isValid());
  set_program_folder(scratch_dir().path());
  para::set_config_folder(scratch_dir().filePath(QStringLiteral("config")));
  Workbook book = book_of(data, size);
  const para::Values v = para::read_values(book);

  // The exit step writes the settings back into the workbook it read, then the file.
  for (int i = 0; i < 6; ++i) book.set_cell(1, para::row_com_set + i, 1, QString::number(v.com_set[i]));
  book.set_cell(1, para::row_xls_path, 1, v.xls_path);
  FUZZ_CHECK(para::write(book));
  Workbook again;
  FUZZ_CHECK(again.read_vts(para::read_path()));
  const para::Values w = para::read_values(again);
  FUZZ_CHECK(w.com_set == v.com_set);
  FUZZ_CHECK(w.xls_path == v.xls_path);
  return 0;
}
