#include "main/model.h"

namespace meter {

const ModelInfo kVelmar{
    "velmar_modbus", 15240, 10935, 17100,
    {0, 360, 13035, 3075}, {0, 3420, 13035, 4095}, {0, 3420, 675, 495},
    {0, 7530, 13035, 3405}, {0, 0, 11655, 6015}, 13020,
    /*settings_grid_visible*/ false, /*settings_book*/ nullptr,
    /*sizable*/ false, /*resize_zoom*/ true, 3100,
    /*keep_alive*/ true, /*check1_default*/ true, /*combo_design_text*/ true,
    /*chart_prop21*/ false, /*check_all*/ false,
    /*chart_pointer*/ true, /*hold_port*/ false, /*press_taskbar*/ false};

const ModelInfo kTessra{
    "tessra_modbus", 15240, 11010, 15240,
    {0, 360, 13095, 3225}, {0, 3540, 13095, 4095}, {60, 3600, 675, 495},
    {0, 7680, 12435, 3315}, {0, 0, 11655, 6015}, 13080,
    /*settings_grid_visible*/ false, /*settings_book*/ nullptr,
    /*sizable*/ true, /*resize_zoom*/ false, 3225,
    /*keep_alive*/ false, /*check1_default*/ true, /*combo_design_text*/ true,
    /*chart_prop21*/ true, /*check_all*/ true,
    /*chart_pointer*/ false, /*hold_port*/ false, /*press_taskbar*/ true};

const ModelInfo kKorvin{
    "korvin_modbus", 15240, 10935, 17100,
    {0, 360, 13035, 3225}, {0, 3540, 13035, 4080}, {0, 3540, 675, 495},
    {0, 7620, 13035, 3315}, {4620, 4020, 6015, 3015}, 13020,
    /*settings_grid_visible*/ true, /*settings_book*/ ":/main/design/para_korvin.vts",
    /*sizable*/ true, /*resize_zoom*/ true, 3225,
    /*keep_alive*/ true, /*check1_default*/ false, /*combo_design_text*/ false,
    /*chart_prop21*/ true, /*check_all*/ false,
    /*chart_pointer*/ false, /*hold_port*/ true, /*press_taskbar*/ false};

}  // namespace meter
