#pragma once
// The constant tables of velmar_modbus.
#include "core/model.h"

namespace meter {

extern const Model kVelmar;

}  // namespace meter
