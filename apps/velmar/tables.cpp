/*
 * Describes the velmar_modbus meter as one constant Model over the shared kPtBlocks and kPtSeries.
 * It pairs the single-layout records window and the xb_single() harmonics fetch with a settings
 * window laid out by kQt. The helper tables live in an unnamed namespace with static storage and
 * are referenced from kVelmar.
 */
#include "apps/velmar/tables.h"

#include "harmonics/xb_model.h"
#include "main/pt_block.h"
#include "settings/settings_info.h"
#include "records/rec_model.h"

namespace meter {

namespace {

// The curve labels sit 45 below the chart's top of 7530 and 720 apart. Nothing here derives one
// position from the other, so moving the chart means moving these by hand.
constexpr CurveBox kBoxes[] = {
    {.text = "U:", .at = {5520, 7575, 615, 240}},
    {.text = "I:", .at = {6240, 7575, 615, 240}},
};

// Rows 12 to 38 in two columns of the left frame, 39 to 44 under the alarm table.
constexpr RowColumn kQtColumns[] = {
    {.frame = 1, .first = 12, .last = 25, .left = 90, .top = 300, .pitch = 435, .caption_w = 2040, .box_w = 1860},
    {.frame = 1, .first = 26, .last = 38, .left = 4380, .top = 300, .pitch = 435, .caption_w = 1350, .box_w = 1650},
    {.frame = 2, .first = 39, .last = 44, .left = 90, .top = 4050, .pitch = 390, .caption_w = 1950, .box_w = 2400},
};

// The read and write buttons sit at the left of the top bar, and the identity strip spans nearly
// the full width under both frames. No make is set, so no mask places are given. The first
// column's last row, 25, lands at 300 + 13 × 435 = 5955, inside frame1's height of 6555.
const SettingsInfo kQt{
    .map = velmar_settings_map,
    .form = {.w = 13440, .h = 7800,
             .frame1 = {0, 600, 7815, 6555},
             .frame2 = {7860, 600, 5535, 6555},
             .status = {2340, 240, 4755, 315},
             .identity = {0, 7140, 13335, 615},
             .read = {60, 75, 1050, 450},
             .write = {1170, 75, 1050, 450},
             .exit = {12300, 75, 1095, 450},
             .presets = {TwRect{7860, 240, 780, 315}, TwRect{8700, 240, 960, 315}, TwRect{9720, 240, 780, 315}},
             .alarms = {.left = 90, .top = 270, .line_h = 285, .col_w = {1950, 585, 1410, 1410}},
             .columns = kQtColumns},
};

}  // namespace

// The form has a fixed size because sizable is false. The clear button sits at the log's origin,
// 3420, and the point box and command4 button straddle the chart's top of 7530 by 30 each.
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
    .xb = {.set_ignores_errors = false,
           .fetch = &xb_single(),
           .book = ":/harmonics/design/xb.vts",
           .maximised = false,
           .bar_in_panel = false},
    .qt = &kQt,
};

}  // namespace meter
