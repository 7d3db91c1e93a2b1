#pragma once
// The stored records' bytes: record j (from 0) of a meter holding records of `length` bytes,
// deterministic in j. The model's words fill the record (one channel: its block of values,
// then the harmonic standard and spectrum; three phases: the phase blocks, then the combined
// block), cut to the length; the word before the last holds the measuring mode (0 RMS,
// 1 AC, 2 DC, 3 V-MEAN) and the last the byte sum of everything before it.
#include <QByteArray>
#include <cstdint>

#include "sim/meter_sim.h"

namespace sim {

QByteArray record_contents(Model model, int length, int64_t j);
uint32_t byte_sum(const QByteArray& bytes, int n);  // of bytes 0 to n - 1, each 0 to 255, no modulo

}  // namespace sim
