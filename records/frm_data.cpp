#include "records/frm_data.h"

namespace meter {

// Its longest reply, a block of 1680 registers, may take seconds: a 3000 ms time-out.
frm_data::frm_data(const Model& model) : MeterWindow(model, {.interval_ms = 3000}, Qt::Window) {
  setObjectName(QStringLiteral("frm_data"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("数据记录"));
}

}  // namespace meter
