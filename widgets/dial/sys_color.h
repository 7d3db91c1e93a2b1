#pragma once
// Colours of the dial: 0x00BBGGRR values and references to the system colours (a negative value
// whose low 24 bits are the system colour's index), taken from the Qt palette role that means
// the same.
#include <QPalette>
#include <cstdint>

#include "widgets/bgr_color.h"  // to_qcolor, from_qcolor

namespace meter {

// The system colour of an index (button face 15, button text 18, window 5, highlight 13...);
// 0 for an index that names none.
uint32_t sys_color(uint32_t index, const QPalette& pal);
// `RealColor`: a system-colour reference resolved, a plain colour as it is.
uint32_t RealColor(int32_t c, const QPalette& pal);

}  // namespace meter
