/*
 * Builds a function-16 write of one register: slave, 0x10, the address high and low, count 1, byte
 * count 2, the value high then low, and then the CRC from append_crc, 11 bytes in all.
 */
#include "models/korvin/wr_frame16.h"

#include "core/rounding.h"
#include "link/frames.h"

namespace meter {

std::optional<QByteArray> wr_frame16(int slave, uint8_t hi, uint8_t lo, double v) {
  const std::optional<int32_t> n = round32(v);
  if (!n || *n < 0 || *n > 0xFFFF || slave < 0 || slave > 0xFF) return std::nullopt;
  QByteArray f;
  f.reserve(11);
  for (int b : {slave, 0x10, int(hi), int(lo), 0x00, 0x01, 0x02, *n >> 8, *n & 0xFF}) f.append(char(b));
  append_crc(f);
  return f;
}

}  // namespace meter
