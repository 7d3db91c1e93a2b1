/*
 * Gives each model's nominal channels and derives a block's 27 quantities from readings. `at_rest`
 * turns a channel into a reading at 50 Hz with the preset integration time. `block_values` sums or
 * averages the listed channels in register order.
 */
#include "sim/mains.h"

#include <cmath>

namespace sim {

std::vector<Channel> channels_of(Model m) {
  if (m == Model::tessra)
    return {{230.4, 5.02, 0.98, 0.0, 15236.4, 0.37, 66.12, 0.05, 1.8, 3.6},
            {229.7, 4.61, 0.95, 2.1, 14011.9, 0.21, 61.40, 0.03, 2.1, 4.4},
            {231.1, 5.33, 0.97, 4.2, 16120.7, 0.44, 69.85, 0.07, 1.6, 3.1}};
  return {{230.4, 5.02, 0.98, 0.0, 15236.4, 0.37, 66.12, 0.05, 1.8, 3.6}};
}

Reading at_rest(const Channel& c) {
  return {c.volts, c.amps, c.pf, 50.0, kStartSeconds, c.wh_pos, c.wh_neg, c.ah_pos, c.ah_neg, c.thd_u, c.thd_i};
}

std::array<double, 27> block_values(const std::vector<Reading>& r, const std::vector<int>& channels) {
  double volts = 0, amps = 0, pf = 0, hz = 0, p = 0, q = 0, s = 0, p_hi = 0, p_lo = 0;
  double wh_pos = 0, wh_neg = 0, ah_pos = 0, ah_neg = 0, seconds = 0, thd_u = 0, thd_i = 0;
  for (int ch : channels) {
    const Reading& x = r[size_t(ch)];
    const double va = x.volts * x.amps;
    volts += x.volts;
    amps += x.amps;
    pf += x.pf;
    hz += x.hz;
    p += va * x.pf;
    // Reactive power is the apparent power times √(1 − pf²); this needs |pf| ≤ 1.
    q += va * std::sqrt(1 - x.pf * x.pf);
    s += va;
    p_hi += va * (x.pf + 1);
    p_lo += va * (x.pf - 1);
    wh_pos += x.wh_pos;
    wh_neg += x.wh_neg;
    ah_pos += x.ah_pos;
    ah_neg += x.ah_neg;
    // Every reading carries the same time, so the last channel's value is kept.
    seconds = x.seconds;
    thd_u += x.thd_u;
    thd_i += x.thd_i;
  }
  const double n = double(channels.size());
  // Levels and THD are averaged; powers and energies stay summed.
  volts /= n;
  amps /= n;
  pf /= n;
  hz /= n;
  thd_u /= n;
  thd_i /= n;
  // For pf 0.98 the angle is about 11.5°. A 230.4 V level gives a positive peak of 230.4 × √2 ×
  // 1.004 ≈ 327.1.
  return {volts,
          amps,
          p,
          q,
          s,
          pf,
          std::acos(pf) * 180 / kPi,
          hz,
          hz,
          volts * kSqrt2 * 1.004,
          -volts * kSqrt2 * 1.003,
          amps * kSqrt2 * 1.02,
          -amps * kSqrt2 * 1.02,
          p_hi,
          p_lo,
          kSqrt2 * 1.004,
          kSqrt2 * 1.02,
          thd_u,
          thd_i,
          seconds,
          wh_pos + wh_neg,
          wh_pos,
          wh_neg,
          ah_pos + ah_neg,
          ah_pos,
          ah_neg,
          0.0};
}

}  // namespace sim
