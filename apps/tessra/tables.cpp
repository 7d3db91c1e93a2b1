#include "apps/tessra/tables.h"

#include "main/pt_block.h"
#include "models/tessra/rec_format_tessra.h"

namespace meter {

namespace {

constexpr CurveBox kBoxes[] = {
    {.text = "U:", .at = {5520, 7725, 615, 240}},
    {.text = "I:", .at = {6240, 7725, 615, 240}},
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
    .records = {.layout = rec_tessra,
                .progress_name = "ProgressBar2",
                .recording = false,
                .exit_shown = true,
                .maximised = true},
    .xb = {.set_ignores_errors = true},
};

}  // namespace meter
