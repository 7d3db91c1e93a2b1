#include "settings/frm_qt.h"

#include <QCloseEvent>

namespace meter {

frm_qt::frm_qt() : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frm_qt"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("仪表参数设置 "));
}

void frm_qt::closeEvent(QCloseEvent* ev) {
  unload_slot(this);
  QDialog::closeEvent(ev);
}

}  // namespace meter
