#pragma once
// Harmonic content and sampled waveforms of one voltage/current channel pair. The waveform is
// synthesised from the spectrum, so the two agree.
#include <array>
#include <cstdint>
#include <vector>

#include "sim/mains.h"

namespace sim {

struct Spectrum {
  int32_t standard = 0;  // 0 IEC, any other value CSA
  // THDu %, fundamental voltage, voltage, harmonic voltage, THDi %, fundamental current,
  // current, harmonic current.
  std::array<float, 8> values{};
  std::array<float, 50> volts{}, amps{};  // orders 1 to 50, per cent of the fundamental
};

// shift varies the shape of the harmonics (phases, records); the THD comes from the reading.
Spectrum spectrum_of(const Reading& r, double shift, int32_t standard);

// The 109 words of a spectrum as the harmonic block and the records hold it: the standard,
// the eight values, the fifty voltage and the fifty current harmonics.
std::vector<uint32_t> spectrum_words(const Spectrum& s);

struct Waveform {
  std::array<float, 2> coefficient{};  // per AD count: voltage, current
  std::array<int16_t, 2> zero{};       // AD zero points
  std::array<std::vector<int16_t>, 2> samples;
};

// samples per channel over `cycles` mains periods; the current lags by the power factor's
// angle; angle shifts both (the phases of a three-phase meter).
Waveform waveform_of(const Spectrum& s, double pf, double angle, int samples, int cycles);

}  // namespace sim
