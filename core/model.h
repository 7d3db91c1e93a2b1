#pragma once
// A program's differences as data: one table per program (apps/), one part per window.
#include "core/main_info.h"

namespace meter {

struct XbModel;  // harmonics/xb_model.h
struct RecModel;  // records/rec_model.h

// The data-record window `frm_data`.
struct RecordsInfo {
  const RecModel& (*layout)();  // the records, the list rows of one, the panel cells, the curves
  const char* progress_name;    // the progress bar's control name
  bool recording;               // `Command3`: stop, start and clear the meter's recording
  bool exit_shown;              // `Command2` "退出"
  bool maximised;               // opened maximised, its controls scaled to the window
  // An export that fails or is cancelled closes the window's port and shows the description;
  // otherwise it ends without a message.
  bool export_errors_shown = false;
};

// The harmonics window `frm_xb`.
struct HarmonicsInfo {
  bool set_ignores_errors;  // its writes end a port or socket error as a reply that never came
  const XbModel* fetch;     // register bases, sheets, samples a channel, progress steps
  const char* book;         // the grid's design workbook (a resource)
  bool maximised;           // opens maximised, not at its design size
  bool bar_in_panel;        // `PBar1` inside the chart panel at 6900,120, not on the form at 6900,0
};

// The settings window `frm_qt` (settings/settings_info.h).
struct SettingsInfo;

struct Model {
  const char* name;   // program name: lock file, settings folder, box titles
  bool check_all;     // network replies are judged on every byte taken, not the expected length
  MainInfo main;
  RecordsInfo records;
  HarmonicsInfo xb;
  const SettingsInfo* qt;  // null: the program has no settings window yet
};

}  // namespace meter
