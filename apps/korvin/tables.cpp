#include "apps/korvin/tables.h"

#include "main/pt_block.h"
#include "records/rec_model.h"

namespace meter {

namespace {

constexpr CurveBox kBoxes[] = {
    {.text = "U:", .at = {5520, 7665, 615, 240}},
    {.text = "I:", .at = {6240, 7665, 615, 240}},
};

}  // namespace

const Model kKorvin{
    .name = "korvin_modbus",
    .check_all = false,
    .main = {
        .form = {.w = 15240, .h = 10935, .sizable = true, .bar_w = 17100, .frame1_left = 13020,
                 .readings = {0, 360, 13035, 3225},
                 .log = {0, 3540, 13035, 4080},
                 .clear = {0, 3540, 675, 495},
                 .chart = {0, 7620, 13035, 3315},
                 .settings_grid = {4620, 4020, 6015, 3015},
                 .settings_grid_shown = true,
                 .readings_book = ":/main/design/readings.vts",
                 .log_book = ":/main/design/log.vts",
                 .settings_book = ":/main/design/para_korvin.vts",
                 .zoom_divisor = 3225,
                 .combo_design_text = false,
                 .check1_default = false},
        .live = kPtBlocks,
        .trend = {.series = kPtSeries, .points = 2000, .visible_points = 200, .boxes = kBoxes,
                  .point_box = TwRect{30, 7590, 1815, 315},
                  .command4 = {.caption = "刷新", .at = {12210, 7650, 795, 285}},
                  .pointer = false},
        .keep_alive = true,
        .hold_port = true,
        .press_taskbar = false,
        .windows_modal = false},
    .records = {.layout = rec_single,
                .progress_name = "PressBar2",
                .recording = false,
                .exit_shown = true,
                .maximised = true},
    .xb = {.set_ignores_errors = false},
};

}  // namespace meter
