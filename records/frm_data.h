#pragma once
// The data-record window; opened from the main window.
#include "widgets/meter_window.h"
#include "widgets/one_window.h"

namespace meter {

class frm_data : public MeterWindow, public OneWindow<frm_data> {
  Q_OBJECT
 public:
  // True while a record fetch may go on. The window's reads leave it alone: a failed read is
  // the fetch's to answer.
  bool run_flag = false;

 protected:
  // "返回主界面" during a fetch stops it; the window goes once the fetch has returned.
  BusyClose busy_close() const override { return BusyClose::abort_wait; }

 private:
  friend class OneWindow<frm_data>;
  explicit frm_data(const Model& model);
};

}  // namespace meter
