#pragma once
// korvin_modbus's settings window: the shared window with one-register reads and writes for its
// 16-bit rows, and the auto-range mask rows `ChkV` and `ChkI` under the parameter rows.
#include <array>
#include <span>
#include <vector>

#include "models/korvin/settings_map_korvin.h"
#include "settings/frm_qt.h"

class QCheckBox;
class QLabel;

namespace meter {

// One line of a mask row's boxes, from its highest bit at the left to its lowest at the right.
struct MaskLine {
  int top;
  int high_bit, low_bit;
  int left, right;  // of the highest and the lowest bit's box
};

// Where a mask row stands in `Frame1` (twips).
struct MaskPlaces {
  TwRect pick;     // `Check2`(row)
  TwRect caption;  // its `Label2`
  std::span<const MaskLine> lines;
  int box_w, box_h;
};

class frm_qt_korvin : public frm_qt {
  Q_OBJECT
 public:
  // Places of `range_mask_v`'s row, then `range_mask_i`'s.
  frm_qt_korvin(const Model& model, const std::array<MaskPlaces, 2>& places);

  using frm_qt::TX;
  // tp_int16 reads one register, unsigned; the other types as the shared window.
  QtValue TX(int32_t addr, uint8_t tp) override;

  std::vector<QCheckBox*> ChkV, ChkI;

 protected:
  BoxRead read_row(const ParamRow& row) override;
  RowWrites row_writes(const ParamRow& row, const BoxState& box) override;
  std::optional<QByteArray> request(const ValueWrite& w) const override;
  void read_more() override;
  QString write_more() override;

 private:
  std::vector<QCheckBox*>& boxes(size_t k) { return k == 0 ? ChkV : ChkI; }
  void build_mask_row(size_t k, const MaskPlaces& at);

  // Whether the last read of each mask came back, and whether the user has clicked its boxes
  // since: a mask that is neither stands for nothing the meter holds or the user chose, and is
  // not written.
  std::array<bool, 2> mask_read_{};
  std::array<bool, 2> mask_changed_{};
};

}  // namespace meter
