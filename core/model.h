#pragma once
// A program's differences as data: one table per program (apps/), one part per window.
#include "core/main_info.h"

namespace meter {

// The harmonics window `frm_xb`.
struct HarmonicsInfo {
  bool set_ignores_errors;  // its writes end a port or socket error as a reply that never came
};

// The settings window `frm_qt` (settings/settings_info.h).
struct SettingsInfo;

struct Model {
  const char* name;   // program name: lock file, settings folder, box titles
  bool check_all;     // network replies are judged on every byte taken, not the expected length
  MainInfo main;
  HarmonicsInfo xb;
  const SettingsInfo* qt;  // null: the program has no settings window yet
};

}  // namespace meter
