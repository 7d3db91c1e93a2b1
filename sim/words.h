#pragma once
// 32-bit values in 16-bit registers: high word first, each word big-endian on the wire.
#include <cstdint>
#include <cstring>
#include <vector>

namespace sim {

inline uint32_t float_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

inline float bits_float(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

inline void put_long(std::vector<uint16_t>& words, int at, uint32_t v) {
  words[size_t(at)] = uint16_t(v >> 16);
  words[size_t(at + 1)] = uint16_t(v & 0xFFFF);
}

inline void put_float(std::vector<uint16_t>& words, int at, double v) { put_long(words, at, float_bits(float(v))); }

inline uint32_t get_long(const std::vector<uint16_t>& words, int at) {
  return (uint32_t(words[size_t(at)]) << 16) | words[size_t(at + 1)];
}

}  // namespace sim
