#include "records/frm_data.h"

#include <QCloseEvent>

namespace meter {

frm_data::frm_data() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("frm_data"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("数据记录"));
}

void frm_data::closeEvent(QCloseEvent* ev) {
  unload_slot(this);
  QWidget::closeEvent(ev);
}

}  // namespace meter
