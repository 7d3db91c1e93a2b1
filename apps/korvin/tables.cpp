/*
 * Describes the korvin_modbus meter as one constant Model. The Model covers the main window's
 * layout, live blocks and trend, the record and harmonics windows, and, through a pointer, the
 * settings window's SettingsInfo. The helper tables sit in an unnamed namespace and are tied in by
 * reference, so their static storage outlives every reader of kKorvin. Only kKorvin is visible
 * outside this file.
 */
#include "apps/korvin/tables.h"

#include "harmonics/xb_model.h"
#include "main/pt_block.h"
#include "models/korvin/frm_qt_korvin.h"
#include "settings/settings_info.h"
#include "records/rec_model.h"

namespace meter {

namespace {

// The trend's two curve labels sit 45 below the chart's top (7665 against 7620) and 720 apart side
// by side.
constexpr CurveBox kBoxes[] = {
    {.text = "U:", .at = {5520, 7665, 615, 240}},
    {.text = "I:", .at = {6240, 7665, 615, 240}},
};

// Rows 12 to 38 in two columns of the left frame with row 45 under the second, the mask rows
// below them; 39 to 44 under the alarm table.
constexpr RowColumn kQtColumns[] = {
    {.frame = 1, .first = 12, .last = 25, .left = 90, .top = 300, .pitch = 405, .caption_w = 2040, .box_w = 1860},
    {.frame = 1, .first = 26, .last = 38, .left = 4380, .top = 300, .pitch = 405, .caption_w = 1350, .box_w = 1650},
    {.frame = 1, .first = 45, .last = 45, .left = 4380, .top = 5565, .pitch = 405, .caption_w = 1350, .box_w = 1650},
    {.frame = 2, .first = 39, .last = 44, .left = 90, .top = 4050, .pitch = 390, .caption_w = 1950, .box_w = 2400},
};

// Bit 0 at the right; each box as wide as the step to the next.
constexpr MaskLine kMaskV[] = {{.top = 6240, .high_bit = 5, .low_bit = 0, .left = 2880, .right = 6660}};
constexpr MaskLine kMaskI[] = {{.top = 6540, .high_bit = 11, .low_bit = 6, .left = 2880, .right = 6900},
                               {.top = 6780, .high_bit = 5, .low_bit = 0, .left = 2880, .right = 6900}};
constexpr std::array<MaskPlaces, 2> kMasks{
    MaskPlaces{.pick = {90, 6240, 255, 255}, .caption = {345, 6210, 2500, 300}, .lines = kMaskV,
               .box_w = 750, .box_h = 240},
    MaskPlaces{.pick = {90, 6540, 255, 255}, .caption = {345, 6510, 2500, 300}, .lines = kMaskI,
               .box_w = 795, .box_h = 240},
};

// This is the settings window of the model. Its make member builds a frm_qt_korvin from the model
// and kMasks, which is how the mask places reach the form. Row 45's top, 5565, is the slot right
// after row 38: 300 + 13 × 405.
const SettingsInfo kQt{
    .map = korvin_settings_map,
    .form = {.w = 13440, .h = 8085,
             .frame1 = {0, 600, 7815, 7335},
             .frame2 = {7860, 600, 5535, 6495},
             .status = {2340, 240, 4755, 315},
             .identity = {7800, 7140, 5535, 675},
             .read = {10560, 75, 840, 450},
             .write = {11430, 75, 840, 450},
             .exit = {12300, 75, 1095, 450},
             .presets = {TwRect{7860, 240, 780, 315}, TwRect{8700, 240, 960, 315}, TwRect{9720, 240, 780, 315}},
             .alarms = {.left = 90, .top = 270, .line_h = 285, .col_w = {1950, 585, 1410, 1410}},
             .columns = kQtColumns,
             .title = TwRect{60, 120, 2640, 480}},
    .make = [](const Model& m) -> frm_qt* { return new frm_qt_korvin(m, kMasks); },
};

}  // namespace

// The main window's parts stack down the form: the log's bottom, 3540 + 4080 = 7620, is the
// chart's top. The point box sits 30 above that line and the command4 button 30 below it. Live
// blocks and trend series are the shared kPtBlocks and kPtSeries, and the harmonics window fetches
// through xb_korvin().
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
                .maximised = true,
                .export_errors_shown = true},
    .xb = {.set_ignores_errors = false,
           .fetch = &xb_korvin(),
           .book = ":/harmonics/design/xb.vts",
           .maximised = true,
           .bar_in_panel = true},
    .qt = &kQt,
};

}  // namespace meter
