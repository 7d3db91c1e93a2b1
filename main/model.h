#pragma once
// The three programs' main-window tables.
#include "core/model_info.h"

namespace meter {

extern const ModelInfo kVelmar;
extern const ModelInfo kTessra;
extern const ModelInfo kKorvin;

}  // namespace meter
