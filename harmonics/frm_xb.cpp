#include "harmonics/frm_xb.h"

#include <QCloseEvent>
#include <QPointer>

namespace meter {

namespace {
QPointer<frm_xb> g_xb;
}  // namespace

frm_xb& frm_xb::get() {
  if (!g_xb) g_xb = new frm_xb;
  return *g_xb;
}

frm_xb* frm_xb::loaded() { return g_xb; }

frm_xb::frm_xb() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("frm_xb"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("谐波数据"));
}

void frm_xb::closeEvent(QCloseEvent* ev) {
  // Unloaded: the next get() loads a fresh window while this one is being deleted.
  if (g_xb == this) g_xb = nullptr;
  QWidget::closeEvent(ev);
}

}  // namespace meter
