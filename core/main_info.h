#pragma once
// What the main windows of the three programs differ in: their form, the live blocks that one
// reading fetches, the trend chart. Each program fills these with named fields in apps/.
#include <cstdint>
#include <optional>
#include <span>

namespace meter {

// A design place in twips: left, top, width, height.
struct TwRect {
  int l, t, w, h;
};

// Where value k of a live block goes in the readings grid, and its number pattern.
struct LiveCell {
  int row;
  int col;
  const char* pattern;
};

// The shown values of a live block: value k into cell k and log column k + 2.
struct LiveLayout {
  std::span<const LiveCell> cells;  // values beyond the cells are not shown
  int log_as_displayed;             // values below this enter the log as displayed,
  const char* log_pattern;          // the others formatted anew with this pattern
};

// One block of the live reading `pt_block`, read as singles.
struct LiveBlock {
  int first_register;
  int registers;             // two a value
  const LiveLayout* layout;
  int sheet;                 // sheet of the readings grid and of the log, from 1
};

// One trend curve: a value of a block as its readings cell displays it.
struct TrendSeries {
  int block;                 // index into the live blocks
  int value;
  const char* label;
  uint32_t color;            // 0x00BBGGRR
  int line_style;            // 0 and 9 solid, 5 dashed, 12 dotted
};

// A curve switch `Check2(i)`, which shows series i.
struct CurveBox {
  const char* text;
  TwRect at;
  std::optional<uint32_t> color;  // text colour 0x00BBGGRR; none: the style's
};

struct ChartButton {
  const char* caption;
  TwRect at;
};

// The trend chart `Pego1` and the controls over it.
struct TrendInfo {
  std::span<const TrendSeries> series;
  int points;                       // `PointCount`: points kept per series
  int visible_points;               // `VisiblePoints` at the set-up
  std::span<const CurveBox> boxes;  // `Check2`
  // `Frame2`, grey, holding the curve boxes, which are then placed inside it.
  std::optional<TwRect> box_frame;
  // `Frame2` with "X轴点数" and `Text1`; without it `VisiblePoints` stays as set up, and
  // `Command4` only restores the whole view.
  std::optional<TwRect> point_box;
  ChartButton command4;             // "刷新"
  bool pointer;                     // `Pego1_MouseMove` picks `sel_point`
};

// The main window's form.
struct MainForm {
  int w, h;                    // design size
  bool sizable;                // ordinary border with minimise and maximise buttons, in the taskbar
  int bar_w;                   // `Picture1(0)`
  int frame1_left;             // `Frame1` "控制"
  TwRect readings;             // `F1Book1(0)`
  TwRect log;                  // `F1Book1(1)`
  TwRect clear;                // `Command1(10)` "清除", over the log's top-left corner
  TwRect chart;                // `Pego1`
  TwRect settings_grid;        // `F1Book1(2)`
  bool settings_grid_shown;
  const char* readings_book;   // design workbooks (resources); none: an empty sheet
  const char* log_book;
  const char* settings_book;
  int zoom_divisor;            // readings-grid height at which its zoom is 100; 0: no zoom rule
  bool combo_design_text;      // `Combo1` show "1", "1", "9600" at design
  bool check1_default;         // `Check1` "巡检数据" ticked at start
  int export_top = 5940;       // `Command1(1)` "保存为Excel" in `Frame1`
};

struct MainInfo {
  MainForm form;
  std::span<const LiveBlock> live;  // read in order; the first failure ends the reading
  TrendInfo trend;
  bool keep_alive;       // `Timer3`
  bool hold_port;        // the serial port stays open through an operation of the main window
  bool press_taskbar;    // the busy dialog has a taskbar button
  bool windows_modal;    // the record and harmonics windows open modal
};

}  // namespace meter
