#include "widgets/dialogs/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace meter {

std::unique_ptr<QTranslator> install_qt_translation(const QString& folder) {
  auto translator = std::make_unique<QTranslator>();
  // By file name, not by locale: the interface is Chinese on any machine. qtbase holds the
  // dialogs, the boxes and the sockets; the serial port's descriptions are the system's.
  const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), dir)) return nullptr;
  QCoreApplication::installTranslator(translator.get());
  return translator;
}

}  // namespace meter
