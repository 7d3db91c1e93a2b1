/*
 * Defines the two harmonics fetch layouts and derives each phase's reads from its two register
 * bases. xb_single spells out one phase; xb_korvin copies it and changes only the sample count,
 * block size and progress step a block. Both models are function-local statics built on first use.
 */
#include "harmonics/xb_model.h"

#include "link/link.h"

namespace meter {

namespace {
// The current harmonics start this many registers after the voltage harmonics.
constexpr int kHarmRegs = 100;  // 50 singles
}  // namespace

const XbModel& xb_single() {
  static const XbModel m{
      .phases = {{352, 608, QStringLiteral("谐波、波形"), QStringLiteral("电压谐波"),
                  QStringLiteral("电流谐波")}},
      .samples = 1000,
      .block = 100,
      .progress = {.values = 15, .volt = 10, .curr = 10, .block = 3},
      .thd_colon = QStringLiteral(":"),
  };
  return m;
}

const XbModel& xb_korvin() {
  static const XbModel m = [] {
    XbModel k = xb_single();
    k.samples = 2048;
    k.block = 64;
    // With one phase, the bar reaches 15 + 10 + 10 + 2 x 32 x 1 = 99 before fetch_done sets 100;
    // xb_single reaches 35 + 2 x 10 x 3 = 95.
    k.progress.block = 1;
    return k;
  }();
  return m;
}

// The phase index is not checked against phases. With xb_base 352: standard 352, values 354,
// voltage 370, current 470; with wave_base 608: coefficients 608, zero points 612, voltage samples
// 614, current samples 614 + 1000 = 1614.
XbRegs xb_regs(const XbModel& m, int phase) {
  const XbPhase& p = m.phases[size_t(phase)];
  XbRegs r{};
  r.standard = {p.xb_base, tp_int32, 2};
  r.values = {p.xb_base + 2, tp_float, 16};
  r.volt = {p.xb_base + 18, tp_float, kHarmRegs};
  r.curr = {p.xb_base + 18 + kHarmRegs, tp_float, kHarmRegs};
  r.coefs = {p.wave_base, tp_float, 4};
  r.zeros = {p.wave_base + 4, tp_int16, 2};
  r.samples[0] = p.wave_base + 6;
  r.samples[1] = p.wave_base + 6 + m.samples;
  return r;
}

// Integer division: 1000/100 = 10 and 2048/64 = 32 reads a channel; a remainder would not be read.
int xb_blocks(const XbModel& m) { return m.samples / m.block; }

// Example in xb_single: current channel, b=2 starts at 1614 + 100 x 2 = 1814 and reads 100
// registers.
XbRead xb_sample_read(const XbModel& m, int phase, int channel, int b) {
  return {xb_regs(m, phase).samples[channel] + m.block * b, tp_int16, m.block};
}

std::vector<CellWrite> xb_template(const XbModel& m, int phase) {
  const XbPhase& p = m.phases[size_t(phase)];
  return {
      {1, 1, QStringLiteral("1~~50次谐波数据 %   ")},
      {2, 1, p.volt_title},
      {2, 2, QStringLiteral("THDu") + m.thd_colon},
      {2, 4, QStringLiteral("基波电压：")},
      {2, 6, QStringLiteral("电压：")},
      {12, 1, p.curr_title},
      {12, 2, QStringLiteral("THDi") + m.thd_colon},
      {12, 4, QStringLiteral("基波电流：")},
      {12, 6, QStringLiteral("电流：")},
      {22, 2, QStringLiteral("电压波形数据")},
      {22, 5, QStringLiteral("电流波形数据")},
  };
}

}  // namespace meter
