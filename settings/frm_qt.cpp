#include "settings/frm_qt.h"

#include "core/format.h"
#include "widgets/dialogs/msg_seam.h"

namespace meter {

frm_qt::frm_qt(const Model& model)
    : MeterWindow(model, {.interval_ms = 1000}, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frm_qt"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("仪表参数设置 "));
}

QtValue frm_qt::TX(int32_t addr, uint8_t tp) {
  QtValue out;
  TxResult r;
  if (tp == tp_int32 || tp == tp_float)
    r = MeterWindow::TX(addr, tp, 2);
  else
    r.error = link_error::bad_argument;
  if (!r.ok) {
    if (err_count >= 0) ++err_count;  // a stop the user chose stays
    out.error = r.error;
    return out;
  }
  out.ok = true;
  if (tp == tp_float)
    out.v = fmt(r.v[0], QStringLiteral("#########0.0#"));
  else
    out.v = int32_t(r.v[0]);
  return out;
}

SetResult frm_qt::TX_set(int16_t kind, uint8_t hi, uint8_t lo, double v) {
  if (err_count == -1) return {};
  if (err_count % 6 == 5 &&
      !msg().ok_cancel(this, QStringLiteral("通讯失败：%1次,继续吗？").arg(err_count), QString()))
    err_count = -1;
  if (err_count == -1) return {};
  const SetResult r = MeterWindow::TX_set(kind, hi, lo, v);
  if (!r.ok && r.error.isEmpty()) ++err_count;  // an error is the caller's to answer
  return r;
}

}  // namespace meter
