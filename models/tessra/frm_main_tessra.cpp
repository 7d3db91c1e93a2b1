#include "models/tessra/frm_main_tessra.h"

#include "main/frm_press.h"

namespace meter {

namespace {

constexpr int32_t kLogLast = 65536;

}  // namespace

frm_main_tessra::frm_main_tessra(const Model& model, QWidget* parent) : frm_main(model, parent) {
  op_title = QStringLiteral("召测静态参数:");
}

// The in-progress text comes before page 0 is locked, once per single reading or patrol start.
bool frm_main_tessra::page_check() {
  frm_press::get().show_status(op_title + QStringLiteral("进行中，请等待!"));
  if (frm_main::page_check()) return true;
  // Only a reading makes "确定" available, so a failed check ends the top-most dialog itself.
  if (!closing()) frm_press::get().show_result(op_title + QStringLiteral("失败!"));
  return false;
}

void frm_main_tessra::pt_call() {
  // Advanced whatever the outcome: the sheets of a failed block keep an empty row here.
  if (log_row < kLogLast) ++log_row;
  reading_ = true;
  TxResult r;
  bool all = true;
  for (const LiveBlock& block : info().live) {
    all = pt_callX(block, r);
    if (!all) break;
  }
  reading_ = false;
  if (closing()) return;  // "退出" during a wait: the windows are going
  // Four transactions apart, each row and the label carry the time they were written.
  if (all)
    append_trend_point(QDateTime::currentDateTime());
  else
    frm_press::get().show_result(fail_text(op_title + QStringLiteral("失败!"), r));
  if (clear_due_) {
    clear_due_ = false;
    frm_main::clear_log();
  }
}

bool frm_main_tessra::pt_callX(const LiveBlock& block, TxResult& r) {
  r = TX(block.first_register, tp_float, block.registers);
  if (closing() || r.upper() < 1) return false;
  frm_press::get().show_result(op_title + QStringLiteral("成功!"));
  show_block(block, r.v, QDateTime::currentDateTime());
  return true;
}

// A clear between the advance of `log_row` and the blocks' writes would let them write row 1,
// over the header.
void frm_main_tessra::clear_log() {
  if (reading_) {
    clear_due_ = true;
    return;
  }
  frm_main::clear_log();
}

}  // namespace meter
