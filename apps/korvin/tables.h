#pragma once
// The constant tables of korvin_modbus.
#include "core/model.h"

namespace meter {

extern const Model kKorvin;

}  // namespace meter
