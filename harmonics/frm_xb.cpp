#include "harmonics/frm_xb.h"

namespace meter {

frm_xb::frm_xb(const Model& model)
    : MeterWindow(model, {.interval_ms = 1000, .set_ignores_errors = model.xb.set_ignores_errors},
                  Qt::Window) {
  setObjectName(QStringLiteral("frm_xb"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("谐波数据"));
}

}  // namespace meter
