#pragma once
// The three-phase meter's settings map: three alarm rows, parameter rows 12 to 59.
#include "settings/settings_map.h"

namespace meter {

// Alarm rows from register 156; row 46 (voltage range) hidden; identity texts end in two
// spaces; a read value that its box cannot take ends the read.
const SettingsMap& tessra_settings_map();

}  // namespace meter
