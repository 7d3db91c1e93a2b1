#pragma once
// The mains that the simulated meter measures: each model's channels at their nominal values,
// and the quantities of one block of values (the live block, and a record's block) from them.
#include <array>
#include <vector>

#include "sim/meter_sim.h"

namespace sim {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;
constexpr double kStartSeconds = 3600.0;  // integration time already on the meter

struct Channel {
  double volts, amps, pf, phase;  // nominal values; phase shifts the wander
  double wh_pos, wh_neg, ah_pos, ah_neg;
  double thd_u, thd_i;  // per cent
};

struct Reading {
  double volts, amps, pf, hz, seconds;
  double wh_pos, wh_neg, ah_pos, ah_neg;
  double thd_u, thd_i;
};

std::vector<Channel> channels_of(Model m);  // one, or phases A, B and C
Reading at_rest(const Channel& c);

// The 27 quantities of a block in register order. One channel: that channel; several: the
// combined block, which averages the levels and adds up the powers and energies.
std::array<double, 27> block_values(const std::vector<Reading>& r, const std::vector<int>& channels);

}  // namespace sim
