#include "settings/frm_qt.h"

#include <QCloseEvent>
#include <QPointer>

namespace meter {

namespace {
QPointer<frm_qt> g_qt;
}  // namespace

frm_qt& frm_qt::get() {
  if (!g_qt) g_qt = new frm_qt;
  return *g_qt;
}

frm_qt* frm_qt::loaded() { return g_qt; }

frm_qt::frm_qt() : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frm_qt"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("仪表参数设置 "));
}

void frm_qt::closeEvent(QCloseEvent* ev) {
  // Unloaded: the next get() loads a fresh window while this one is being deleted.
  if (g_qt == this) g_qt = nullptr;
  QDialog::closeEvent(ev);
}

}  // namespace meter
