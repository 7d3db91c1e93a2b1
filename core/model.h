#pragma once
// A program's differences as data: one table per program (apps/), one part per window.
#include "core/main_info.h"

class QObject;

namespace meter {

struct XbModel;  // harmonics/xb_model.h
struct RecModel;  // records/rec_model.h
struct Model;

// Makes a program's own window where its steps differ. The table knows the window's class; the
// window's load() takes the object back as it; core knows no window.
using WindowMaker = QObject* (*)(const Model&);

// The record window's form: size and control places in twips, the detail panel's design sheet.
struct RecordsForm {
  int w = 15285, h = 10710;
  TwRect chart{0, 0, 11115, 4065};        // `Pego1`
  TwRect unzoom{10320, 0, 795, 285};      // `Command4` "100%"
  TwRect frame{11100, -60, 2175, 4125};   // `Frame2`: boxes, swatches, readout
  TwRect progress{13290, 30, 1995, 255};  // `ProgressBar2`
  TwRect fetch{13350, 390, 1875, 915};    // `Command1(0)`
  TwRect save{13350, 1650, 1875, 885};    // `Command1(2)`
  TwRect back{13350, 2910, 1875, 975};    // `Command1(3)`
  TwRect exit{14460, 0, 795, 375};        // `Command2`
  TwRect panel{5760, 4080, 9495, 6615};   // `F1Book2`
  const char* panel_book = ":/records/design/detail.vts";
};

// The data-record window `frm_data`.
struct RecordsInfo {
  const RecModel& (*layout)();  // the records, the list rows of one, the panel cells, the curves
  const char* progress_name;    // the progress bar's control name
  bool recording;               // `Command3`: stop, start and clear the meter's recording
  bool exit_shown;              // `Command2` "退出"
  bool maximised;               // opened maximised, its controls scaled to the window
  bool template_box = true;     // a `data.vts` that cannot be read is reported in a box
  RecordsForm form = {};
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
  // The program's own window where its steps differ; null: the shared one.
  WindowMaker make = nullptr;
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
