/*
 * Describes the tessra_modbus meter as one constant Model. It has four live blocks of 52
 * registers, each shown through the same cell layout on its own sheet, and a six-series trend of
 * the first three blocks. It also gives the settings, records and harmonics windows their own
 * layouts. The helper tables live in an unnamed namespace and are referenced from kTessra and kQt,
 * so their static storage keeps them valid while the model is read.
 */
#include "apps/tessra/tables.h"

#include "main/pt_block.h"
#include "models/tessra/frm_xb_tessra.h"
#include "models/tessra/xb_format_tessra.h"
#include "models/tessra/settings_map_tessra.h"
#include "settings/settings_info.h"
#include "models/tessra/rec_format_tessra.h"

namespace meter {

namespace {

// Display patterns with two and three decimals. kCells uses f3 only for word 1; every other cell
// and the log use f2.
constexpr const char* f2 = "######0.00";
constexpr const char* f3 = "######0.000";

// Words 0 to 25 of a phase block, in the cells of the one-phase grid; current and power factor
// with three decimals.
constexpr LiveCell kCells[] = {
    {2, 3, f2}, {2, 5, f3}, {2, 7, f2}, {2, 9, f2}, {3, 3, f2}, {3, 5, f3}, {3, 7, f2},
    {5, 3, f2}, {6, 3, f2}, {5, 5, f2}, {6, 5, f2}, {5, 7, f2}, {6, 7, f2}, {5, 9, f2},
    {6, 9, f2}, {11, 3, f2}, {12, 3, f2}, {11, 5, f2}, {12, 5, f2}, {8, 9, f2},
    {8, 3, f2}, {8, 5, f2}, {8, 7, f2}, {9, 3, f2}, {9, 5, f2}, {9, 7, f2}};

// One layout serves all four phase blocks, so any change to kCells moves the cells on every sheet
// at once.
constexpr LiveLayout kLayout{.cells = kCells, .log_as_displayed = 7, .log_pattern = f2};

// Blocks start 0x60 = 96 registers apart and read 52 each, twice the 26 cells of kLayout, which
// leaves 44 registers unread between blocks. The order matters because TrendSeries.block indexes
// this array. kSeries uses only indexes 0 to 2, which is why the last block is not plotted.
constexpr LiveBlock kBlocks[] = {
    {.first_register = 0x100, .registers = 52, .layout = &kLayout, .sheet = 1},  // "A相"
    {.first_register = 0x160, .registers = 52, .layout = &kLayout, .sheet = 2},  // "B相"
    {.first_register = 0x1C0, .registers = 52, .layout = &kLayout, .sheet = 3},  // "C相"
    {.first_register = 0x220, .registers = 52, .layout = &kLayout, .sheet = 4},  // "平均", not plotted
};

// With red in the low byte, kRed is 0x0000FF rather than 0xFF0000, and kAmber is red 0xFA with
// green 0xC8.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kAmber = 0x00C8FA;  // 0x00BBGGRR

// Values 0 and 1 pick the first two words of a block, voltage and current by their labels. Each
// phase's pair shares one colour. The first three series use line style 9 and the last three use
// 5, so U2 and I2 differ only in style.
constexpr TrendSeries kSeries[] = {
    {.block = 0, .value = 0, .label = "U1", .color = kRed, .line_style = 9},
    {.block = 0, .value = 1, .label = "I1", .color = kRed, .line_style = 9},
    {.block = 1, .value = 0, .label = "U2", .color = kGreen, .line_style = 9},
    {.block = 1, .value = 1, .label = "I2", .color = kGreen, .line_style = 5},
    {.block = 2, .value = 0, .label = "U3", .color = kAmber, .line_style = 5},
    {.block = 2, .value = 1, .label = "I3", .color = kAmber, .line_style = 5},
};

// These are the text colours of kBoxes, alternating line by line and independent of the series
// colours above.
constexpr uint32_t kBlack = 0x000000, kDarkBlue = 0x400000;

// Inside `Frame2`, right of the chart.
constexpr CurveBox kBoxes[] = {
    {.text = "U1", .at = {60, 540, 555, 210}, .color = kBlack},
    {.text = "I1", .at = {60, 780, 555, 210}, .color = kDarkBlue},
    {.text = "U2", .at = {60, 1140, 555, 210}, .color = kBlack},
    {.text = "I2", .at = {60, 1380, 555, 210}, .color = kDarkBlue},
    {.text = "U3", .at = {60, 1740, 555, 210}, .color = kBlack},
    {.text = "I3", .at = {60, 1980, 555, 210}, .color = kDarkBlue},
};

// Rows 12 to 53 in two columns of the left frame, 54 to 59 under the alarm table.
constexpr RowColumn kQtColumns[] = {
    {.frame = 1, .first = 12, .last = 32, .left = 90, .top = 300, .pitch = 435, .caption_w = 1860, .box_w = 1590},
    {.frame = 1, .first = 33, .last = 53, .left = 3960, .top = 300, .pitch = 435, .caption_w = 1500, .box_w = 2040},
    {.frame = 2, .first = 54, .last = 59, .left = 90, .top = 1560, .pitch = 390, .caption_w = 1950, .box_w = 2400},
};

// This settings window sets no make and no masks. Rows 12 to 32 and 33 to 53 are 21 rows each, the
// last at 300 + 20 × 435 = 9000, inside frame1's 9555. The identity area ends at 7260 + 2955 =
// 10215, level with frame1's bottom of 660 + 9555.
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

// The box frame starts at the chart's top, 7680, and its right edge, 12420 + 675 = 13095, matches
// the width of the readings and the log. Its six labels come in pairs 240 apart with 360 between
// pairs. This model alone keeps 60000 trend points, shows no point box, gives the records window
// its own form, and builds its harmonics window through make as a frm_xb_tessra.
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
                 .readings_book = ":/main/design/readings_tessra.vts",
                 .log_book = ":/main/design/log_tessra.vts",
                 .settings_book = nullptr,
                 .zoom_divisor = 0,
                 .combo_design_text = true,
                 .check1_default = true,
                 .export_top = 6480},
        .live = kBlocks,
        .trend = {.series = kSeries, .points = 60000, .visible_points = 200, .boxes = kBoxes,
                  .box_frame = TwRect{12420, 7680, 675, 4695},
                  .point_box = std::nullopt,
                  .command4 = {.caption = "100%", .at = {0, 7680, 795, 285}},
                  .pointer = false},
        .keep_alive = false,
        .hold_port = false,
        .press_taskbar = true,
        .windows_modal = true},
    .records = {.layout = rec_tessra,
                .progress_name = "ProgressBar2",
                .recording = false,
                .exit_shown = true,
                .maximised = true,
                .template_box = false,
                .form = {.w = 15270, .h = 10725,
                         .chart = {0, 0, 11355, 4065},
                         .unzoom = {10500, 0, 795, 285},
                         .frame = {11280, -60, 2055, 4155},
                         .progress = {13380, 840, 1875, 255},
                         .fetch = {13500, 1140, 1695, 975},
                         .save = {13500, 2820, 1695, 975},
                         .back = {12960, 4860, 1935, 975},  // over the right of the panel
                         .exit = {14520, 0, 795, 375},
                         .panel = {5760, 4080, 9555, 6615},
                         .panel_book = ":/records/design/detail_tessra.vts"}},
    .xb = {.set_ignores_errors = true,
           .fetch = &xb_tessra(),
           .book = ":/harmonics/design/xb_tessra.vts",
           .maximised = true,
           .bar_in_panel = true,
           .make = [](const Model& m) -> QObject* { return new frm_xb_tessra(m); }},
    .qt = &kQt,
};

}  // namespace meter
