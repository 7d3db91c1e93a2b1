/*
 * Builds the bytes of stored record j from the model's channels, using readings that are a pure
 * function of j. Each channel's nominal reading is swayed by slow sines and hashed noise over a
 * time of three seconds per record. The readings are packed as big-endian float words, cut or
 * zero-padded to the record length, and closed with a mode word and a byte-sum word.
 */
#include "sim/record_contents.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/mains.h"
#include "sim/spectrum.h"
#include "sim/words.h"

namespace sim {

namespace {

constexpr double kRecordSeconds = 3.0;  // the recording interval of the settings
constexpr int kValueWords = 26;         // a record's block of values
constexpr int kLongThreePhase = 424;    // longer three-phase records carry the phase spectra

// Noise in [-1, 1] that depends on j and k alone.
double noise(int64_t j, int k) {
  // Bits are mixed with xor-shifts and multiplies; the top 53 bits divided by 2^52 give [0, 2),
  // and subtracting 1 shifts that to [-1, 1).
  uint64_t z = uint64_t(j) * 4 + uint64_t(k) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return double(z >> 11) / double(1ull << 52) - 1.0;
}

Reading reading_at(const Channel& c, int64_t j) {
  // Record j lies 3·j seconds in; for example, j = 10 gives t = 30.
  const double t = kRecordSeconds * double(j);
  Reading r = at_rest(c);
  r.volts += 1.2 * std::sin(2 * kPi * t / 170 + c.phase) + 0.15 * noise(j, 1);
  r.amps *= 1 + 0.12 * std::sin(2 * kPi * t / 230 + c.phase) + 0.004 * noise(j, 2);
  r.pf = std::min(1.0, c.pf + 0.01 * std::sin(2 * kPi * t / 310 + c.phase));
  r.hz += 0.02 * std::sin(2 * kPi * t / 130) + 0.003 * noise(j, 3);
  r.seconds += t;
  // Energy and charge grow from the nominal values, not the swayed ones, so the totals rise
  // steadily with j.
  r.wh_pos += c.volts * c.amps * c.pf * t / 3600;
  r.ah_pos += c.amps * t / 3600;
  r.thd_u *= 1 + 0.1 * std::sin(double(j) / 7);
  r.thd_i *= 1 + 0.1 * std::sin(double(j) / 11);
  return r;
}

void append_values(std::vector<uint32_t>& w, const std::vector<Reading>& r, const std::vector<int>& channels) {
  const std::array<double, 27> v = block_values(r, channels);
  // block_values yields 27 values, but only the first 26 go into a record.
  for (int k = 0; k < kValueWords; ++k) w.push_back(float_bits(float(v[size_t(k)])));
}

void append_spectrum(std::vector<uint32_t>& w, const Reading& r, int64_t j, double phase) {
  const std::vector<uint32_t> s = spectrum_words(spectrum_of(r, 0.05 * double(j) + phase, int32_t(j % 2)));
  w.insert(w.end(), s.begin(), s.end());
}

std::vector<uint32_t> body(Model model, int length, int64_t j) {
  const std::vector<Channel> channels = channels_of(model);
  std::vector<Reading> r;
  for (const Channel& c : channels) r.push_back(reading_at(c, j));
  std::vector<uint32_t> w;
  if (channels.size() == 1) {
    append_values(w, r, {0});
    append_spectrum(w, r[0], j, 0);
    return w;
  }
  for (int p = 0; p < int(channels.size()); ++p) {
    append_values(w, r, {p});
    // Phase spectra are included only when records are longer than 424 bytes; otherwise each phase
    // contributes only its values.
    if (length > kLongThreePhase) append_spectrum(w, r[size_t(p)], j, channels[size_t(p)].phase);
  }
  append_values(w, r, {0, 1, 2});
  return w;
}

}  // namespace

QByteArray record_contents(Model model, int length, int64_t j) {
  std::vector<uint32_t> w = body(model, length, j);
  const int words = length / 4;
  // length / 4 words in all. For example, 112 bytes gives 28 words: the body is cut or padded to
  // 26, the mode goes at word 26 and the sum at word 27.
  w.resize(size_t(words - 2), 0);
  w.push_back(uint32_t(j % 4));
  QByteArray out;
  out.reserve(length);
  for (uint32_t v : w)
    for (int s = 24; s >= 0; s -= 8) out.append(char((v >> s) & 0xFF));
  const uint32_t sum = byte_sum(out, int(out.size()));
  for (int s = 24; s >= 0; s -= 8) out.append(char((sum >> s) & 0xFF));
  return out;
}

uint32_t byte_sum(const QByteArray& bytes, int n) {
  uint32_t sum = 0;
  for (int i = 0; i < n; ++i) sum += uint8_t(bytes[i]);
  return sum;
}

}  // namespace sim
