/*
 * Synthesises harmonic spectra and waveforms. fill_orders shapes orders 2 to 50 from a profile
 * with a sine ripple, then scales them so that their root sum square equals the reading's THD.
 * channel_values derives four summary values per channel from those orders. sample sums the orders
 * into AD counts. spectrum_of runs this for voltage and for current; waveform_of samples both,
 * with the current delayed by the power factor's angle.
 */
#include "sim/spectrum.h"

#include <algorithm>
#include <cmath>

#include "sim/words.h"

namespace sim {

namespace {

// Harmonic n (n >= 2) in per cent, before scaling to the THD: odd orders of a rectifier load,
// little of the even ones.
double voltage_shape(int n) {
  static const double odd[] = {0.9, 1.2, 0.7, 0.3, 0.45, 0.3};  // orders 3 to 13
  if (n % 2 == 0) return 0.04;
  // For example, n = 7 reads odd[2] = 0.7. Odd orders above 13 fall as 3 / n, so n = 15 gives 0.2.
  return n <= 13 ? odd[(n - 3) / 2] : 3.0 / n;
}

double current_shape(int n) {
  static const double odd[] = {2.6, 1.8, 1.1, 0.6, 0.5, 0.35};
  if (n % 2 == 0) return 0.05;
  return n <= 13 ? odd[(n - 3) / 2] : 4.0 / n;
}

void fill_orders(std::array<float, 50>& h, double (*shape)(int), double thd, double shift) {
  std::array<double, 50> raw{};
  double sum = 0;
  for (int n = 2; n <= 50; ++n) {
    // A ripple of plus or minus 15 % whose phase follows shift, so different shifts give different
    // shapes with the same THD.
    raw[size_t(n - 1)] = shape(n) * (1 + 0.15 * std::sin(0.7 * n + shift));
    sum += raw[size_t(n - 1)] * raw[size_t(n - 1)];
  }
  // For example, a raw sum of squares of 4 with a THD of 6 gives a scale of 6 / 2 = 3, so the
  // orders' root sum square becomes 6.
  const double scale = thd / std::sqrt(sum);
  // The fundamental is always 100 %.
  h[0] = 100.0f;
  for (int n = 2; n <= 50; ++n) h[size_t(n - 1)] = float(raw[size_t(n - 1)] * scale);
}

// THD as the harmonics give it, so the eight values and the orders agree.
double thd_of(const std::array<float, 50>& h) {
  double sum = 0;
  for (size_t n = 1; n < h.size(); ++n) sum += double(h[n]) * h[n];
  return std::sqrt(sum);
}

void channel_values(float* v, const std::array<float, 50>& h, double rms) {
  const double t = thd_of(h) / 100;
  // rms² = F²(1 + t²). For example, 230 V with a THD of 5 % gives t = 0.05 and a fundamental of
  // 230 / sqrt(1.0025) ≈ 229.71 V.
  const double fundamental = rms / std::sqrt(1 + t * t);
  v[0] = float(100 * t);
  v[1] = float(fundamental);
  v[2] = float(rms);
  v[3] = float(fundamental * t);
}

std::vector<int16_t> sample(const std::array<float, 50>& h, double fundamental, double angle, double coefficient,
                            int16_t zero, int samples, int cycles) {
  std::vector<int16_t> out(static_cast<size_t>(samples));
  for (int k = 0; k < samples; ++k) {
    const double theta = 2 * kPi * cycles * k / samples + angle;
    double x = 0;
    for (int n = 1; n <= 50; ++n)
      x += kSqrt2 * fundamental * h[size_t(n - 1)] / 100 * std::sin(n * theta + (n > 1 ? 0.37 * n : 0.0));
    // Volts or amps become counts through the coefficient, offset by the zero point and clamped to
    // the int16 range.
    out[size_t(k)] = int16_t(std::clamp(std::lround(x / coefficient) + zero, -32768L, 32767L));
  }
  return out;
}

}  // namespace

Spectrum spectrum_of(const Reading& r, double shift, int32_t standard) {
  Spectrum s;
  s.standard = standard;
  fill_orders(s.volts, voltage_shape, r.thd_u, shift);
  // A different shift gives the current a shape of its own.
  fill_orders(s.amps, current_shape, r.thd_i, shift + 1.3);
  channel_values(&s.values[0], s.volts, r.volts);
  channel_values(&s.values[4], s.amps, r.amps);
  return s;
}

std::vector<uint32_t> spectrum_words(const Spectrum& s) {
  // The standard goes in as its integer and the floats as their raw bits.
  std::vector<uint32_t> w{uint32_t(s.standard)};
  for (float v : s.values) w.push_back(float_bits(v));
  for (float v : s.volts) w.push_back(float_bits(v));
  for (float v : s.amps) w.push_back(float_bits(v));
  return w;
}

Waveform waveform_of(const Spectrum& s, double pf, double angle, int samples, int cycles) {
  Waveform w;
  w.coefficient = {0.02f, 0.0005f};
  w.zero = {16, -9};
  // The clamp keeps acos defined. For example, pf 0.8 gives a lag of about 0.6435 rad.
  const double lag = std::acos(std::clamp(pf, -1.0, 1.0));
  w.samples[0] = sample(s.volts, s.values[1], angle, w.coefficient[0], w.zero[0], samples, cycles);
  w.samples[1] = sample(s.amps, s.values[5], angle - lag, w.coefficient[1], w.zero[1], samples, cycles);
  return w;
}

}  // namespace sim
