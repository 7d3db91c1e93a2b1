#include "models/tessra/frm_main_tessra.h"

#include "main/frm_press.h"

namespace meter {

// Four transactions apart, each row and the label carry the time they were written.
frm_main_tessra::frm_main_tessra(const Model& model, QWidget* parent) : frm_main(model, parent) {
  op_title = QStringLiteral("召测静态参数:");
  reading_order = {.status_each = false, .advance_first = true, .stamp_each = true, .defer_clear = true};
}

// The in-progress text comes before page 0 is locked, once per single reading or patrol start.
bool frm_main_tessra::page_check() {
  frm_press::get().show_status(op_title + QStringLiteral("进行中，请等待!"));
  if (frm_main::page_check()) return true;
  // Only a reading makes "确定" available, so a failed check ends the top-most dialog itself.
  if (!closing()) frm_press::get().show_result(op_title + QStringLiteral("失败!"));
  return false;
}

}  // namespace meter
