#pragma once
// `wr_frame16`: the korvin meter's write of one 16-bit register (function 16, count 1), 11 bytes.
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace meter {

// v rounded half to even; nothing when it is outside 0 to 65535 or the slave outside 0 to 255.
std::optional<QByteArray> wr_frame16(int slave, uint8_t hi, uint8_t lo, double v);

}  // namespace meter
