/*
 * Keeps one process-wide folder in a function-local static; while it is empty, program_folder()
 * returns the executable's directory instead.
 */
#include "core/program_folder.h"

#include <QCoreApplication>

namespace meter {

namespace {

QString& program_store() {
  static QString folder;
  return folder;
}

}  // namespace

void set_program_folder(const QString& folder) { program_store() = folder; }
QString program_folder() {
  return program_store().isEmpty() ? QCoreApplication::applicationDirPath() : program_store();
}

}  // namespace meter
