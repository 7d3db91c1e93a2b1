#pragma once
// The main window of tessra_modbus: the busy dialog opened before the page check, and its own
// reading order (the log row advanced before the four blocks, each row stamped as it is written,
// a clear held back until the reading is over).
#include "main/frm_main.h"

namespace meter {

class frm_main_tessra : public frm_main {
  Q_OBJECT
 public:
  explicit frm_main_tessra(const Model& model, QWidget* parent = nullptr);

  bool page_check() override;
};

}  // namespace meter
