#pragma once
// tessra's harmonics window: phases A, B and C each into its own sheet, and both charts redrawn
// from the sheet in front in that phase's colour.
#include "harmonics/frm_xb.h"

namespace meter {

class frm_xb_tessra : public frm_xb {
  Q_OBJECT
 public:
  explicit frm_xb_tessra(const Model& model);

  void chart_init() override;
  // Both charts from the active sheet's cells, titled and coloured for its phase.
  void re_chart() override;

 protected:
  // A phase that fails ends the fetch without a message of its own; the charts take their
  // points from the sheet at the redraw, not from the fetch.
  bool call_xb(int sheet) override;
};

}  // namespace meter
