#include "sim/live_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;
constexpr double kStartSeconds = 3600.0;  // integration time already on the meter

void put_float(RegTable& t, int value_index, double v) {
  const float f = float(v);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  t.words[size_t(2 * value_index)] = uint16_t(bits >> 16);
  t.words[size_t(2 * value_index + 1)] = uint16_t(bits & 0xFFFF);
}

bool live_page(uint32_t page) { return page == 0; }

}  // namespace

LiveBlocks::LiveBlocks(Model model, RegisterMap& map) {
  auto add_block = [&](const char* name, int base, int values, std::vector<int> channels) {
    RegTable t;
    t.name = name;
    t.base = base;
    t.words.assign(size_t(2 * values), 0);
    t.shown = live_page;
    blocks_.push_back({map.add_table(std::move(t)), values, std::move(channels)});
  };
  if (model == Model::tessra) {
    channels_ = {{230.4, 5.02, 0.98, 0.0, 15236.4, 0.37, 66.12, 0.05},
                 {229.7, 4.61, 0.95, 2.1, 14011.9, 0.21, 61.40, 0.03},
                 {231.1, 5.33, 0.97, 4.2, 16120.7, 0.44, 69.85, 0.07}};
    add_block("pt_block A", 0x100, 26, {0});
    add_block("pt_block B", 0x160, 26, {1});
    add_block("pt_block C", 0x1C0, 26, {2});
    add_block("pt_block sum", 0x220, 26, {0, 1, 2});
  } else {
    channels_ = {{230.4, 5.02, 0.98, 0.0, 15236.4, 0.37, 66.12, 0.05}};
    add_block("pt_block", 0x100, 27, {0});
  }
  std::vector<Reading> rest;
  for (const Channel& c : channels_) rest.push_back(reading(c, 0, false));
  for (const Block& b : blocks_) fill(map, b, rest);
}

LiveBlocks::Reading LiveBlocks::reading(const Channel& c, double t_s, bool wander) {
  Reading r{c.volts, c.amps, c.pf, 50.0, kStartSeconds + t_s, c.wh_pos, c.wh_neg, c.ah_pos, c.ah_neg};
  if (!wander) return r;
  std::normal_distribution<double> noise(0.0, 1.0);
  r.volts += 1.2 * std::sin(2 * kPi * t_s / 17 + c.phase) + 0.15 * noise(rng_);
  r.amps *= 1 + 0.12 * std::sin(2 * kPi * t_s / 23 + c.phase) + 0.004 * noise(rng_);
  r.pf = std::min(1.0, c.pf + 0.01 * std::sin(2 * kPi * t_s / 31 + c.phase));
  r.hz += 0.02 * std::sin(2 * kPi * t_s / 13) + 0.003 * noise(rng_);
  return r;
}

void LiveBlocks::move(RegisterMap& map, double t_s) {
  const double dt = std::max(0.0, t_s - last_t_);
  last_t_ = std::max(last_t_, t_s);
  std::vector<Reading> now;
  for (Channel& c : channels_) {
    Reading r = reading(c, t_s, true);
    c.wh_pos += r.volts * r.amps * r.pf * dt / 3600.0;
    c.ah_pos += r.amps * dt / 3600.0;
    r.wh_pos = c.wh_pos;
    r.ah_pos = c.ah_pos;
    now.push_back(r);
  }
  for (const Block& b : blocks_) fill(map, b, now);
}

// A phase shows its own reading; the combined block averages the levels and adds up the
// powers and energies of its phases.
void LiveBlocks::fill(RegisterMap& map, const Block& b, const std::vector<Reading>& r) const {
  double volts = 0, amps = 0, pf = 0, hz = 0, p = 0, q = 0, s = 0, p_hi = 0, p_lo = 0;
  double wh_pos = 0, wh_neg = 0, ah_pos = 0, ah_neg = 0, seconds = 0;
  for (int ch : b.channels) {
    const Reading& x = r[size_t(ch)];
    const double va = x.volts * x.amps;
    volts += x.volts;
    amps += x.amps;
    pf += x.pf;
    hz += x.hz;
    p += va * x.pf;
    q += va * std::sqrt(1 - x.pf * x.pf);
    s += va;
    p_hi += va * (x.pf + 1);
    p_lo += va * (x.pf - 1);
    wh_pos += x.wh_pos;
    wh_neg += x.wh_neg;
    ah_pos += x.ah_pos;
    ah_neg += x.ah_neg;
    seconds = x.seconds;
  }
  const double n = double(b.channels.size());
  volts /= n;
  amps /= n;
  pf /= n;
  hz /= n;
  const double v[27] = {volts,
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
                        1.8,
                        3.6,
                        seconds,
                        wh_pos + wh_neg,
                        wh_pos,
                        wh_neg,
                        ah_pos + ah_neg,
                        ah_pos,
                        ah_neg,
                        0.0};
  RegTable& t = map.table(b.table);
  for (int k = 0; k < b.values; ++k) put_float(t, k, v[k]);
}

}  // namespace sim
