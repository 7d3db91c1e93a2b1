#pragma once
// The type of the constant table that says what the three programs' main windows differ in.
#include <cstdint>

namespace meter {

// A design place in twips: left, top, width, height.
struct TwRect {
  int l, t, w, h;
};

struct ModelInfo {
  const char* name;         // program name: lock file, settings folder, box titles
  int form_w, form_h;       // main window's design size (twips)
  int bar_w;                // width of the top bar `Picture1(0)`
  TwRect readings;          // `F1Book1(0)`
  TwRect log;               // `F1Book1(1)`
  TwRect clear;             // `Command1(10)` over the log's top-left corner
  TwRect chart;             // `Pego1`
  TwRect settings_grid;     // `F1Book1(2)`
  int frame1_left;          // `Frame1` "控制"
  bool settings_grid_visible;
  const char* settings_book;  // design workbook of `F1Book1(2)` (resource), or none
  bool sizable;             // ordinary border with minimise and maximise buttons, in the taskbar
  bool resize_zoom;         // readings-grid zoom follows its height
  int zoom_divisor;         // grid height (twips) at which the zoom is 100
  bool keep_alive;          // `Timer3`
  bool check1_default;      // `Check1` "巡检数据" ticked at start
  bool combo_design_text;   // `Combo1` show "1", "1", "9600" at design
  bool chart_prop21;        // chart_init also sets appearance property 21
  bool check_all;           // network replies judged on every byte taken
  bool chart_pointer;       // the trend chart's pointer picks `sel_point`
  bool hold_port;           // serial port held open through an operation of the main window
  bool press_taskbar;       // the busy dialog has a taskbar button
};

}  // namespace meter
