#pragma once
// Qt's own texts (the save dialog, the boxes' buttons, Qt's error descriptions) in Chinese, as the
// rest of the interface, whatever the machine's locale.
#include <QString>
#include <memory>

class QTranslator;

namespace meter {

// Qt's Chinese translation from `folder` (default: Qt's translations folder), installed in the
// application until the translator goes; nothing, and Qt's texts as they are, when it is not there.
std::unique_ptr<QTranslator> install_qt_translation(const QString& folder = QString());

}  // namespace meter
