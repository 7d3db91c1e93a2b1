/*
 * Builds the harmonic and waveform register tables of each channel pair and decodes them back. The
 * constructor picks the model's layouts: one pair, or three phases with their own bases and phase
 * angles. It then reads the harmonic standard from the settings registers, which must therefore
 * already be in the map, and adds two page-0 tables per pair, filled from the resting channel.
 * `read` decodes a pair from the map's current words, so writes made to those registers later show
 * through.
 */
#include "sim/harmonic_blocks.h"

#include "sim/mains.h"
#include "sim/spectrum.h"
#include "sim/words.h"

namespace sim {

namespace {

// 218 words: two for the standard, sixteen for eight floats, then 50 voltage and 50 current
// harmonics at two words each.
constexpr int kXbWords = 2 + 16 + 100 + 100;
constexpr int kStandardRegOneChannel = 102;  // the settings row of the harmonic standard
constexpr int kStandardRegTessra = 130;

// The tables answer only while page 0 is selected.
bool page_zero(uint32_t page) { return page == 0; }

}  // namespace

HarmonicBlocks::HarmonicBlocks(Model model, RegisterMap& map) {
  int standard_reg = kStandardRegOneChannel;
  switch (model) {
    case Model::velmar:
      layouts_ = {{.xb_base = 352, .wave_base = 608, .samples = 1000, .cycles = 5, .angle = 0}};
      break;
    case Model::korvin:
      layouts_ = {{.xb_base = 352, .wave_base = 608, .samples = 2048, .cycles = 8, .angle = 0}};
      break;
    case Model::tessra:
      standard_reg = kStandardRegTessra;
      layouts_ = {{.xb_base = 768, .wave_base = 1536, .samples = 1000, .cycles = 5, .angle = 0},
                  {.xb_base = 1024, .wave_base = 3584, .samples = 1000, .cycles = 5, .angle = -2 * kPi / 3},
                  {.xb_base = 1280, .wave_base = 5632, .samples = 1000, .cycles = 5, .angle = 2 * kPi / 3}};
      break;
  }
  // The standard is a 32-bit value, high word at the settings register and low word at the next
  // one.
  const int32_t standard = int32_t((uint32_t(map.read_on(0, standard_reg)) << 16) | map.read_on(0, standard_reg + 1));
  const std::vector<Channel> channels = channels_of(model);
  // Layout k uses channel k; each model has as many layouts as channels (one, or three for
  // tessra).
  for (size_t k = 0; k < layouts_.size(); ++k) {
    const Layout& l = layouts_[k];
    const Channel& c = channels[k];
    const Spectrum s = spectrum_of(at_rest(c), c.phase, standard);
    const Waveform w = waveform_of(s, c.pf, l.angle, l.samples, l.cycles);

    RegTable xb;
    xb.name = "xb_block";
    xb.base = l.xb_base;
    xb.shown = page_zero;
    const std::vector<uint32_t> words = spectrum_words(s);
    // Each 32-bit spectrum word fills two registers.
    xb.words.assign(size_t(2 * words.size()), 0);
    for (size_t i = 0; i < words.size(); ++i) put_long(xb.words, int(2 * i), words[i]);
    map.add_table(std::move(xb));

    RegTable wave;
    wave.name = "wave_block";
    wave.base = l.wave_base;
    wave.shown = page_zero;
    // Six header words (two coefficient floats, two zero points), then all voltage samples, then
    // all current samples: 6 + 2 × 1000 = 2006 words for velmar.
    wave.words.assign(size_t(6 + 2 * l.samples), 0);
    put_float(wave.words, 0, w.coefficient[0]);
    put_float(wave.words, 2, w.coefficient[1]);
    for (int ch = 0; ch < 2; ++ch) {
      // The cast keeps the value's low 16 bits; `read` casts them back to int16_t.
      wave.words[size_t(4 + ch)] = uint16_t(w.zero[size_t(ch)]);
      for (int n = 0; n < l.samples; ++n)
        wave.words[size_t(6 + ch * l.samples + n)] = uint16_t(w.samples[size_t(ch)][size_t(n)]);
    }
    map.add_table(std::move(wave));
  }
}

bool HarmonicBlocks::read(const RegisterMap& map, int pair, Harmonics* out) const {
  // Pairs run from 0 to pairs() − 1; out is untouched when false.
  if (pair < 0 || pair >= pairs()) return false;
  const Layout& l = layouts_[size_t(pair)];
  const std::vector<uint16_t> xb = [&] {
    std::vector<uint16_t> w(kXbWords);
    for (int i = 0; i < kXbWords; ++i) w[size_t(i)] = map.read_on(0, l.xb_base + i);
    return w;
  }();
  // Offsets: standard 0–1, values 2–17, voltages 18–117, currents 118–217.
  out->standard = int32_t(get_long(xb, 0));
  for (int i = 0; i < 8; ++i) out->values[size_t(i)] = bits_float(get_long(xb, 2 + 2 * i));
  for (int n = 0; n < 50; ++n) {
    out->volts[size_t(n)] = bits_float(get_long(xb, 18 + 2 * n));
    out->amps[size_t(n)] = bits_float(get_long(xb, 118 + 2 * n));
  }
  auto reg = [&](int offset) { return map.read_on(0, l.wave_base + offset); };
  for (int ch = 0; ch < 2; ++ch) {
    // Coefficients are read high word first, as the standard is.
    out->coefficient[size_t(ch)] = bits_float((uint32_t(reg(2 * ch)) << 16) | reg(2 * ch + 1));
    out->zero[size_t(ch)] = int16_t(reg(4 + ch));
    std::vector<int16_t>& s = out->samples[size_t(ch)];
    s.resize(size_t(l.samples));
    for (int n = 0; n < l.samples; ++n) s[size_t(n)] = int16_t(reg(6 + ch * l.samples + n));
  }
  return true;
}

}  // namespace sim
