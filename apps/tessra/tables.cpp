#include "apps/tessra/tables.h"

#include "main/pt_block.h"
#include "models/tessra/xb_format_tessra.h"
#include "models/tessra/settings_map_tessra.h"
#include "settings/settings_info.h"

namespace meter {

namespace {

constexpr CurveBox kBoxes[] = {
    {.text = "U:", .at = {5520, 7725, 615, 240}},
    {.text = "I:", .at = {6240, 7725, 615, 240}},
};

// Rows 12 to 53 in two columns of the left frame, 54 to 59 under the alarm table.
constexpr RowColumn kQtColumns[] = {
    {.frame = 1, .first = 12, .last = 32, .left = 90, .top = 300, .pitch = 435, .caption_w = 1860, .box_w = 1590},
    {.frame = 1, .first = 33, .last = 53, .left = 3960, .top = 300, .pitch = 435, .caption_w = 1500, .box_w = 2040},
    {.frame = 2, .first = 54, .last = 59, .left = 90, .top = 1560, .pitch = 390, .caption_w = 1950, .box_w = 2400},
};

const SettingsInfo kQt{
    .map = tessra_settings_map,
    .form = {.w = 13440, .h = 10350,
             .frame1 = {0, 660, 7815, 9555},
             .frame2 = {7860, 600, 5535, 4215},
             .status = {7860, 4860, 5535, 315},
             .identity = {7860, 7260, 5535, 2955},
             .read = {8580, 5700, 1455, 675},
             .write = {11520, 5700, 1455, 675},
             .exit = {12420, 0, 1005, 495},
             .presets = {TwRect{11100, 5190, 660, 315}, TwRect{11760, 5190, 840, 315},
                         TwRect{12600, 5190, 780, 315}},
             .alarms = {.left = 90, .top = 270, .line_h = 285, .col_w = {1950, 585, 1410, 1410}},
             .columns = kQtColumns,
             .read_color = 0xFF8080,
             .title = TwRect{60, 120, 3600, 495}},
};

}  // namespace

const Model kTessra{
    .name = "tessra_modbus",
    .check_all = true,
    .main = {
        .form = {.w = 15240, .h = 11010, .sizable = true, .bar_w = 15240, .frame1_left = 13080,
                 .readings = {0, 360, 13095, 3225},
                 .log = {0, 3540, 13095, 4095},
                 .clear = {60, 3600, 675, 495},
                 .chart = {0, 7680, 12435, 3315},
                 .settings_grid = {0, 0, 11655, 6015},
                 .settings_grid_shown = false,
                 .readings_book = ":/main/design/readings.vts",
                 .log_book = ":/main/design/log.vts",
                 .settings_book = nullptr,
                 .zoom_divisor = 0,
                 .combo_design_text = true,
                 .check1_default = true},
        .live = kPtBlocks,
        .trend = {.series = kPtSeries, .points = 2000, .visible_points = 200, .boxes = kBoxes,
                  .point_box = TwRect{30, 7650, 1815, 315},
                  .command4 = {.caption = "刷新", .at = {11610, 7710, 795, 285}},
                  .pointer = false},
        .keep_alive = false,
        .hold_port = false,
        .press_taskbar = true,
        .windows_modal = false},
    .xb = {.set_ignores_errors = true,
           .fetch = &xb_tessra(),
           .book = ":/harmonics/design/xb_tessra.vts",
           .maximised = true,
           .bar_in_panel = true},
    .qt = &kQt,
};

}  // namespace meter
