#pragma once
// The main window of tessra_modbus: the busy dialog opened before the page check, the log row
// advanced before the four blocks are read, and a clear held back until the reading is over.
#include "main/frm_main.h"

namespace meter {

class frm_main_tessra : public frm_main {
  Q_OBJECT
 public:
  explicit frm_main_tessra(const Model& model, QWidget* parent = nullptr);

  void pt_call() override;
  // One block into its sheets of both grids; false when its read failed.
  bool pt_callX(const LiveBlock& block, TxResult& r);
  bool page_check() override;
  void clear_log() override;

 private:
  bool reading_ = false;
  bool clear_due_ = false;
};

}  // namespace meter
