#pragma once
// The korvin meter's settings: the one-phase map with 16-bit list rows (kind "4"), the frequency
// filter row 45, and the auto-range masks of voltage and current as rows of check boxes.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "settings/setting_value.h"
#include "settings/settings_map.h"

namespace meter {

// Rows 32, 33 and 38 as kind "4", row 45 added; write kinds 1 and 3 for 32-bit integers,
// 2 for one register, 4 for floats.
const SettingsMap& korvin_settings_map();

// A kind-"4" value above 16 stands for entry 17, which is written as the code 255.
constexpr int list16_last_code = 16;
constexpr int list16_ff_entry = 17;
constexpr int list16_ff_code = 255;

// `range_mask_v`, `range_mask_i`: bit i set masks range i out of the automatic range choice;
// box i checked means bit i clear. Bit 0 is the rightmost box.
struct MaskRow {
  int row;       // `Check2`(row)
  uint16_t reg;  // one 16-bit register
  QString caption;
  QString boxes_name;  // `ChkV`, `ChkI`
  QStringList boxes;   // caption of box i
};
const std::array<MaskRow, 2>& korvin_masks();

// The unsigned value of a one-register reply (bytes 3 and 4); nothing when it is too short.
std::optional<uint16_t> reply_word(QByteArrayView reply);

// A kind-"4" row read as v (a failed read: 0); a code its list has no entry for, or one from 17
// up that entry 17 stands for, keeps its word.
BoxRead read_list16(const ParamRow& row, std::optional<uint16_t> v);
// The boxes' check states for mask m (a failed read: 0, every box checked); higher bits have no box.
std::vector<bool> mask_checks(const MaskRow& mask, std::optional<uint16_t> m);

// A parameter row's writes: list indices above 16 go as 255, or as the code read while the box
// is untouched; a kind-"4" row without a selected entry cannot travel and stops the write.
RowWrites korvin_param_writes(const ParamRow& row, const BoxState& box);
// The mask from the clear boxes, one register; bits without a box are written as 0.
RowWrites mask_write(const MaskRow& mask, const std::vector<bool>& checked);

// The request of a write: `wr_frame16` for one register, `wr_frame` for two.
std::optional<QByteArray> korvin_request(int slave, const ValueWrite& w);

}  // namespace meter
