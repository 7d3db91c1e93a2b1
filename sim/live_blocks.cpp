/*
 * Keeps the live-value tables and rewrites them from channel readings. One-channel models get one
 * 27-value block at 0x100. Tessra gets blocks A, B and C at 0x100, 0x160 and 0x1C0 and a combined
 * block at 0x220, each 26 values. The constructor fills every block at rest. `move` then
 * recomputes all of them from wandering readings and from energies accumulated since the latest
 * time it was given.
 */
#include "sim/live_blocks.h"

#include <algorithm>
#include <cmath>

#include "sim/words.h"

namespace sim {

namespace {

bool live_page(uint32_t page) { return page == 0; }

}  // namespace

LiveBlocks::LiveBlocks(Model model, RegisterMap& map) : channels_(channels_of(model)) {
  auto add_block = [&](const char* name, int base, int values, std::vector<int> channels) {
    RegTable t;
    t.name = name;
    t.base = base;
    t.words.assign(size_t(2 * values), 0);
    t.shown = live_page;
    blocks_.push_back({map.add_table(std::move(t)), values, std::move(channels)});
  };
  if (model == Model::tessra) {
    add_block("pt_block A", 0x100, 26, {0});
    add_block("pt_block B", 0x160, 26, {1});
    add_block("pt_block C", 0x1C0, 26, {2});
    add_block("pt_block sum", 0x220, 26, {0, 1, 2});
  } else {
    add_block("pt_block", 0x100, 27, {0});
  }
  std::vector<Reading> rest;
  for (const Channel& c : channels_) rest.push_back(at_rest(c));
  for (const Block& b : blocks_) fill(map, b, rest);
}

// Voltage, current, pf and frequency wander with periods of 17, 23, 31 and 13 s, and pf is capped
// at 1. Noise comes from a fixed-seed generator, so a run repeats its sequence.
Reading LiveBlocks::reading(const Channel& c, double t_s) {
  Reading r = at_rest(c);
  r.seconds += t_s;
  std::normal_distribution<double> noise(0.0, 1.0);
  r.volts += 1.2 * std::sin(2 * kPi * t_s / 17 + c.phase) + 0.15 * noise(rng_);
  r.amps *= 1 + 0.12 * std::sin(2 * kPi * t_s / 23 + c.phase) + 0.004 * noise(rng_);
  r.pf = std::min(1.0, c.pf + 0.01 * std::sin(2 * kPi * t_s / 31 + c.phase));
  r.hz += 0.02 * std::sin(2 * kPi * t_s / 13) + 0.003 * noise(rng_);
  return r;
}

void LiveBlocks::move(RegisterMap& map, double t_s) {
  // Time going back adds no energy: a call at 10 s and then one at 8 s gives dt = 0; a call at 12
  // s next gives dt = 2.
  const double dt = std::max(0.0, t_s - last_t_);
  last_t_ = std::max(last_t_, t_s);
  std::vector<Reading> now;
  for (Channel& c : channels_) {
    Reading r = reading(c, t_s);
    // For example, 230 V, 5 A and pf 1 over 3600 s add 1150 Wh. Only the positive energies grow.
    c.wh_pos += r.volts * r.amps * r.pf * dt / 3600.0;
    c.ah_pos += r.amps * dt / 3600.0;
    r.wh_pos = c.wh_pos;
    r.ah_pos = c.ah_pos;
    now.push_back(r);
  }
  for (const Block& b : blocks_) fill(map, b, now);
}

void LiveBlocks::fill(RegisterMap& map, const Block& b, const std::vector<Reading>& r) const {
  const std::array<double, 27> v = block_values(r, b.channels);
  RegTable& t = map.table(b.table);
  // Only the block's own count of floats is written, so a 26-value block leaves out the last
  // quantity.
  for (int k = 0; k < b.values; ++k) put_float(t.words, 2 * k, v[size_t(k)]);
}

}  // namespace sim
