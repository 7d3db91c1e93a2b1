#include "records/frm_data.h"

#include <QCloseEvent>
#include <QPointer>

namespace meter {

namespace {
QPointer<frm_data> g_data;
}  // namespace

frm_data& frm_data::get() {
  if (!g_data) g_data = new frm_data;
  return *g_data;
}

frm_data* frm_data::loaded() { return g_data; }

frm_data::frm_data() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("frm_data"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("数据记录"));
}

void frm_data::closeEvent(QCloseEvent* ev) {
  // Unloaded: the next get() loads a fresh window while this one is being deleted.
  if (g_data == this) g_data = nullptr;
  QWidget::closeEvent(ev);
}

}  // namespace meter
