#pragma once
// tessra's three-phase records `rec424` and `rec1732`: four list rows a record
// ("A", "B", "C", then "Σ" or "?"), nine curves, the panel's phase cells.
#include "records/rec_model.h"

namespace meter {

const RecModel& rec_tessra();

}  // namespace meter
