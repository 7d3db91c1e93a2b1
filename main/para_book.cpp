/*
 * Finds, reads and writes the settings workbook. At start the configuration folder's copy wins
 * over the program folder's. A write tries the program folder first and falls back to the
 * configuration folder, and a later successful program-folder write deletes that fallback copy.
 * read_values turns the sheet's settings cells into port numbers and the export path.
 */
#include "main/para_book.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "core/format.h"
#include "core/program_folder.h"

namespace meter::para {

namespace {

const QString kName = QStringLiteral("para.vts");

QString& config_store() {
  static QString folder;
  return folder;
}

QString in(const QString& folder) { return QDir(folder).filePath(kName); }

}  // namespace

void set_config_folder(const QString& folder) { config_store() = folder; }
// An empty stored folder means the platform's per-application configuration location, so tests and
// callers can redirect it and then restore the default.
QString config_folder() {
  return config_store().isEmpty()
             ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
             : config_store();
}

QString read_path() {
  for (const QString& folder : {config_folder(), program_folder()})
    if (QFile::exists(in(folder))) return in(folder);
  return QString();
}

IoResult write(const Workbook& book) {
  if (book.write_vts(in(program_folder()))) {
    // The program folder holds the newest settings again; an older fallback copy would shadow it.
    QFile::remove(in(config_folder()));
    return {};
  }
  QDir().mkpath(config_folder());
  return book.write_vts(in(config_folder()));
}

Values read_values(const Workbook& book) {
  Values v;
  for (int i = 0; i < 6; ++i)
    v.com_set[i] = round32(lead_num(book.cell(1, row_com_set + i, 1))).value_or(0);
  v.xls_path = book.cell(1, row_xls_path, 1);
  return v;
}

}  // namespace meter::para
