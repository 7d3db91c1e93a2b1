#include "apps/velmar/tables.h"

#include "main/pt_block.h"
#include "records/rec_model.h"

namespace meter {

namespace {

constexpr CurveBox kBoxes[] = {
    {.text = "U:", .at = {5520, 7575, 615, 240}},
    {.text = "I:", .at = {6240, 7575, 615, 240}},
};

}  // namespace

const Model kVelmar{
    .name = "velmar_modbus",
    .check_all = false,
    .main = {
        .form = {.w = 15240, .h = 10935, .sizable = false, .bar_w = 17100, .frame1_left = 13020,
                 .readings = {0, 360, 13035, 3075},
                 .log = {0, 3420, 13035, 4095},
                 .clear = {0, 3420, 675, 495},
                 .chart = {0, 7530, 13035, 3405},
                 .settings_grid = {0, 0, 11655, 6015},
                 .settings_grid_shown = false,
                 .readings_book = ":/main/design/readings.vts",
                 .log_book = ":/main/design/log.vts",
                 .settings_book = nullptr,
                 .zoom_divisor = 3100,
                 .combo_design_text = true,
                 .check1_default = true},
        .live = kPtBlocks,
        .trend = {.series = kPtSeries, .points = 2000, .visible_points = 200, .boxes = kBoxes,
                  .point_box = TwRect{30, 7500, 1815, 315},
                  .command4 = {.caption = "刷新", .at = {12210, 7560, 795, 285}},
                  .pointer = true},
        .keep_alive = true,
        .hold_port = false,
        .press_taskbar = false,
        .windows_modal = false},
    .records = {.layout = rec_single,
                .progress_name = "ProgressBar2",
                .recording = true,
                .exit_shown = false,
                .maximised = false},
    .xb = {.set_ignores_errors = false},
};

}  // namespace meter
