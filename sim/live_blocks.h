#pragma once
// The live-value blocks (`pt_block`) of each model: plausible mains readings at rest, and
// their motion for the demo (voltage and current wander with noise, energies rise).
#include <random>
#include <vector>

#include "sim/mains.h"
#include "sim/meter_sim.h"
#include "sim/register_map.h"

namespace sim {

class LiveBlocks {
 public:
  LiveBlocks(Model model, RegisterMap& map);  // adds the tables, filled with resting values
  void move(RegisterMap& map, double t_s);     // the readings t_s seconds after the start

 private:
  struct Block {
    int table;
    int values;                 // floats in the block
    std::vector<int> channels;  // one: a phase; several: the combined block
  };

  Reading reading(const Channel& c, double t_s);
  void fill(RegisterMap& map, const Block& b, const std::vector<Reading>& r) const;

  std::vector<Channel> channels_;
  std::vector<Block> blocks_;
  double last_t_ = 0;
  std::mt19937 rng_{20240607u};
};

}  // namespace sim
