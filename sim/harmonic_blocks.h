#pragma once
// The harmonic block (`xb_block`) and the waveform block (`wave_block`) of each channel pair
// on page 0: one pair, or one per phase. Filled at rest from the model's channels, with the
// harmonic standard that the meter's settings hold.
#include <vector>

#include "sim/meter_sim.h"
#include "sim/register_map.h"

namespace sim {

class HarmonicBlocks {
 public:
  HarmonicBlocks(Model model, RegisterMap& map);  // after the settings, whose standard it reports
  int pairs() const { return int(layouts_.size()); }
  // Pair `pair` as its registers hold it now; false when there is no such pair.
  bool read(const RegisterMap& map, int pair, Harmonics* out) const;

 private:
  struct Layout {
    int xb_base;    // standard, eight values, voltage and current harmonics
    int wave_base;  // coefficients, zero points, voltage and current samples
    int samples;    // per channel
    int cycles;     // mains periods the samples cover
    double angle;   // of the phase, radians
  };
  std::vector<Layout> layouts_;
};

}  // namespace sim
