#pragma once
// The folder for a fuzz target's files: in memory when the machine has one, since the workbook
// writer syncs each file to disk, which would hold a target to a few runs a second.
#include <QDir>
#include <QTemporaryDir>

inline const QTemporaryDir& scratch_dir() {
  static const QTemporaryDir dir(
      (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
      QStringLiteral("/meter-fuzz-XXXXXX"));
  return dir;
}
