#pragma once
// Records and block replies built byte by byte, as the meter stores and sends them.
#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <map>

#include "link/frames.h"

namespace meter::test {

// A record of len bytes: every word a float 0 unless given, the last word the byte sum before
// it (plus sum_error, to make it differ).
inline QByteArray record_bytes(int len, const std::map<int, float>& floats,
                               const std::map<int, int32_t>& ints = {}, int sum_error = 0) {
  QByteArray rec(len, '\0');
  auto put = [&](int word, uint32_t u) {
    for (int b = 0; b < 4; ++b) rec[4 * word + b] = char(u >> (24 - 8 * b));
  };
  for (const auto& [w, f] : floats) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    put(w, u);
  }
  for (const auto& [w, v] : ints) put(w, uint32_t(v));
  int64_t sum = 0;
  for (int k = 0; k < len - 4; ++k) sum += uint8_t(rec[k]);
  put(len / 4 - 1, uint32_t(sum + sum_error));
  return rec;
}

// A block reply: slave, 03, a byte count the meter cannot fit, the records, CRC.
inline QByteArray block_reply(const QByteArray& records) {
  QByteArray r("\x01\x03\x00", 3);
  r += records;
  append_crc(r);
  return r;
}

}  // namespace meter::test
