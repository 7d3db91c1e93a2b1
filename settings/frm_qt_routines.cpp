// The settings window's transaction routines: its value read, its writes under the failure
// count and its question, and the identity read.
#include "core/format.h"
#include "settings/frm_qt.h"
#include "widgets/dialogs/msg_seam.h"

namespace meter {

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
  out.words = reply_words(r.reply);
  if (tp == tp_float)
    out.v = fmt(r.v[0], QStringLiteral("#########0.0#"));
  else
    out.v = int32_t(r.v[0]);
  return out;
}

// Refused at once after the user chose to stop; a write that could not be carried out is the
// caller's to answer and not counted.
SetResult frm_qt::guarded(const std::function<SetResult()>& send) {
  if (err_count == -1) return {};
  if (err_count % 6 == 5 &&
      !msg().ok_cancel(this, QStringLiteral("通讯失败：%1次,继续吗？").arg(err_count), QString()))
    err_count = -1;
  if (err_count == -1) return {};
  const SetResult r = send();
  if (!r.ok && r.error.isEmpty()) ++err_count;
  return r;
}

SetResult frm_qt::TX_set(int16_t kind, uint8_t hi, uint8_t lo, double v) {
  const uint16_t reg = uint16_t(hi << 8 | lo);
  const RowWrites w = encode(QStringLiteral("寄存器 %1").arg(reg), reg, map_.rules.of_kind(kind),
                             {v, true, QStringLiteral("数值 %1").arg(v)});
  return guarded([&] { return w.ok() ? transmit(w.writes.front()) : SetResult{false, w.error, Status::error}; });
}

SetResult frm_qt::transmit(const ValueWrite& w) {
  const std::optional<QByteArray> frame = request(w);
  if (!frame) return SetResult{false, link_error::bad_argument, Status::error};
  return transact(*frame, 1);
}

std::optional<QByteArray> frm_qt::request(const ValueWrite& w) const {
  return write_request(link_setup().slave, w);
}

// One attempt only: a missing identity costs the read no more than one time-out.
QString frm_qt::para_call(uint8_t addr) {
  const std::optional<QByteArray> frame = rd_frame(link_setup().slave, addr, id_regs);
  const SetResult r = frame ? transact(*frame, 1) : SetResult{};
  return id_text(r.ok ? std::optional<QByteArray>(r.reply) : std::nullopt, map_.id_suffix);
}

}  // namespace meter
