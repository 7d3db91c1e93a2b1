/*
 * Builds the korvin meter's settings once, as a copy of velmar's map with three rows swapped for
 * 16-bit list rows and the frequency filter row 45 added, and gives the two auto-range mask rows.
 * The helpers below convert between one-register values and box states. read_list16 turns a code
 * into a list entry and keeps codes above 16 so that an untouched box writes them back.
 * korvin_param_writes sends those entries as 255. mask_checks and mask_write invert the mask bits,
 * and korvin_request picks the one-register frame for two-byte data.
 */
#include "models/korvin/settings_map_korvin.h"

#include <algorithm>

#include "models/korvin/wr_frame16.h"

namespace meter {

namespace {

// Write kind 2 with a 16-bit integer form; both the rules table and mask_write use it.
const WriteRule reg16{2, Form::int16};

}  // namespace

const SettingsMap& korvin_settings_map() {
  static const SettingsMap map = [] {
    const QStringList disabled_enabled{"禁用", "启用"};
    SettingsMap m = velmar_settings_map();
    const ParamRow changed[] = {
        {32, 104, "电压量程：", RowKind::list16,
         {"0(600V)", "1(300V)", "2(150V)", "3(60V)", "4(30V)", "5(15V)", "6(自动)"}},
        {33, 106, "电流量程：", RowKind::list16,
         {"0(20A)", "1(10A)", "2(5A)", "3(2A)", "4(1A)", "5(0.5A)", "6(100mA)", "7(50mA)", "8(25mA)",
          "9(10mA)", "10(5mA)", "11(2.5mA)", "12(自动)", "13(EA2V)", "14(EA1V)", "15(EA0.5V)", "16(EAAUTO)",
          "0xFF(40A)"}},
        {38, 116, "设置线路滤波：", RowKind::list16, disabled_enabled},
    };
    // The new row overwrites the velmar row with the same row number and keeps its place in the
    // list, so rows 32, 33 and 38 must already be in velmar's map.
    for (const ParamRow& c : changed)
      *std::find_if(m.params.begin(), m.params.end(), [&](const ParamRow& p) { return p.row == c.row; }) = c;
    m.params.push_back({45, 117, "设置频率滤波：", RowKind::list16, disabled_enabled, "1"});
    // Rows 12 to 38 start checked, and the added row 45 is checked with them.
    m.start_checked = rows_from_to(12, 38);
    m.start_checked.push_back(45);
    // "全选" reaches row 47, so it also covers the mask rows 46 and 47.
    m.presets = {Preset{"常规", m.start_checked}, Preset{"全不选", {}}, Preset{"全选", rows_from_to(0, 47)}};
    // list16 is added so that the kind-"4" rows are read at all.
    m.read_kinds = {RowKind::list, RowKind::real, RowKind::integer, RowKind::math_item, RowKind::list16};
    const WriteRule int32{1, Form::int32}, int32_other{3, Form::int32}, float32{4, Form::float32};
    // `TX_set`: kind 2 one register, kind 4 a float, any other kind a 32-bit integer.
    m.rules = {int32, float32, int32_other, float32, int32_other, int32_other, reg16, Form::int32};
    return m;
  }();
  return map;
}

const std::array<MaskRow, 2>& korvin_masks() {
  static const std::array<MaskRow, 2> masks{
      MaskRow{46, 105, "电压自动档位屏蔽控制：", "ChkV", {"600V", "300V", "150V", "60V", "30V", "15V"}},
      MaskRow{47, 107, "电流自动档位屏蔽控制：", "ChkI",
              {"20A", "10A", "5A", "2A", "1A", "0.5A", "100mA", "50mA", "25mA", "10mA", "5mA", "2.5mA"}}};
  return masks;
}

std::optional<uint16_t> reply_word(QByteArrayView reply) {
  if (reply.size() < 5) return std::nullopt;
  // Big-endian: bytes 0x01 and 0x02 give 258.
  return uint16_t(uint8_t(reply[3]) << 8 | uint8_t(reply[4]));
}

BoxRead read_list16(const ParamRow& row, std::optional<uint16_t> v) {
  const int code = v.value_or(0);
  // Codes 17 and up, including 255, all go to entry 17; code 20 shows entry 17.
  const int entry = code > list16_last_code ? list16_ff_entry : code;
  const char word[] = {char(code >> 8), char(code & 0xFF)};
  if (const auto index = list_pick(row.entries, entry)) {
    // Entry 17 stands for every code from 17 up: the untouched box writes the code read.
    std::optional<ReadBack> kept;
    // The raw two bytes are kept, so a box left untouched writes code 20 back as 20 and not as
    // 255.
    if (code > list16_last_code) kept = ReadBack{row.entries[*index], QByteArray(word, 2)};
    return {BoxRead::Act::select, *index, {}, kept, 0};
  }
  // A failed read has no word to keep.
  return refused(code, v ? std::optional<QByteArray>(QByteArray(word, 2)) : std::nullopt);
}

std::vector<bool> mask_checks(const MaskRow& mask, std::optional<uint16_t> m) {
  std::vector<bool> checked;
  // A clear bit means a checked box: m = 5 leaves boxes 0 and 2 unchecked and the rest checked.
  for (int i = 0; i < mask.boxes.size(); ++i) checked.push_back(!(m.value_or(0) >> i & 1));
  return checked;
}

RowWrites korvin_param_writes(const ParamRow& row, const BoxState& box) {
  const bool listed = row.kind == RowKind::list || row.kind == RowKind::list16;
  const WriteRules& rules = korvin_settings_map().rules;
  // Non-list rows, and list indices up to 16, use the common writes.
  if (!listed || box.index <= list16_last_code) return param_writes(rules, row, box);
  // While the box is untouched, the word read earlier is written back unchanged.
  if (const std::optional<ValueWrite> w = kept_words(row.reg, rules.of(row.kind), box)) return {{*w}, {}};
  Taken code = taken_index(box.index);
  // A changed selection of entry 17 travels as code 255.
  code.value = list16_ff_code;
  return encode(row_label(row.caption), row.reg, rules.of(row.kind), code);
}

RowWrites mask_write(const MaskRow& mask, const std::vector<bool>& checked) {
  int m = 0;
  for (size_t i = 0; i < checked.size() && i < size_t(mask.boxes.size()); ++i)
    if (!checked[i]) m |= 1 << i;
  return encode(row_label(mask.caption), mask.reg, reg16,
                {double(m), true, QStringLiteral("数值 %1").arg(m)});
}

std::optional<QByteArray> korvin_request(int slave, const ValueWrite& w) {
  // Two data bytes mean one register and go through wr_frame16; every other size goes through the
  // common write request.
  if (w.data.size() != 2) return write_request(slave, w);
  return wr_frame16(slave, uint8_t(w.reg >> 8), uint8_t(w.reg & 0xFF), w.value);
}

}  // namespace meter
