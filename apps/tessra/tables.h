#pragma once
// The constant tables of tessra_modbus.
#include "core/model.h"

namespace meter {

extern const Model kTessra;

}  // namespace meter
