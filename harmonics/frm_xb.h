#pragma once
// The harmonics window; opened from the main window.
#include "widgets/meter_window.h"
#include "widgets/one_window.h"

namespace meter {

class frm_xb : public MeterWindow, public OneWindow<frm_xb> {
  Q_OBJECT
 private:
  friend class OneWindow<frm_xb>;
  explicit frm_xb(const Model& model);
};

}  // namespace meter
