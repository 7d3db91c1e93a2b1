#include "harmonics/frm_xb.h"

#include <QCloseEvent>

namespace meter {

frm_xb::frm_xb() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("frm_xb"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("谐波数据"));
}

void frm_xb::closeEvent(QCloseEvent* ev) {
  unload_slot(this);
  QWidget::closeEvent(ev);
}

}  // namespace meter
