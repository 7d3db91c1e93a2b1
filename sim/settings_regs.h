#pragma once
// Page 0's identity texts (`id_block`), alarm rows (`alarm_row`) and the parameter registers
// of each model's settings map, at plausible values (list rows hold valid codes). The master
// reads and writes them like any register.
#include "sim/meter_sim.h"
#include "sim/register_map.h"

namespace sim {

void add_settings(Model model, RegisterMap& map);
int rec_ctl_register(Model model);  // the recording command register: 0 stop, 1 start, 2 clear

}  // namespace sim
