#pragma once
// What the settings windows of the programs differ in: the map their rows are built from and
// where the controls stand (twips). Each program fills one in apps/.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/main_info.h"
#include "settings/settings_map.h"

namespace meter {

struct Model;
class frm_qt;

// Parameter rows first to last, one under the other: selection box, caption, value box.
struct RowColumn {
  int frame;  // 1 `Frame1`, 2 `Frame2`
  int first, last;
  int left, top, pitch;  // in the frame
  int caption_w, box_w;
};

// The alarm table `Label3` in `Frame2`: a heading line, then one line per alarm row.
struct AlarmTable {
  int left, top, line_h;
  std::array<int, 4> col_w;  // "报警设置" (selection box and caption), "使能", "上限值", "下限值"
};

struct SettingsForm {
  int w, h;
  TwRect frame1, frame2;
  TwRect status;    // `Label2(1)`
  TwRect identity;  // `Label4`
  TwRect read, write, exit;  // `CurtButton1(0)`, `CurtButton1(1)`, `CurtButton2`
  std::array<TwRect, 3> presets;  // `Option1`
  AlarmTable alarms;
  std::span<const RowColumn> columns;
  uint32_t read_color = 0x0080FF;  // `CurtButton1(0)`, 00BBGGRR
  // The title `Label1(0)` where the form has one; its white shadow `Label1(1)` 30 twips left.
  std::optional<TwRect> title = std::nullopt;
};

struct SettingsInfo {
  const SettingsMap& (*map)();
  SettingsForm form;
  // The program's own window where its steps differ; null: the shared one.
  frm_qt* (*make)(const Model&) = nullptr;
};

}  // namespace meter
