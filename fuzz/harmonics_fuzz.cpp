// Replies of any content to the reads of a harmonics fetch (standard, eight values, both
// harmonic blocks, waveform coefficients and zero points, a sample block) through their
// decoding into grid texts and chart points; the chart redrawn from that sheet must show
// the same points.
#include <fuzzer/FuzzedDataProvider.h>

#include <map>

#include "fuzz/fuzz_check.h"
#include "harmonics/xb_format.h"
#include "models/tessra/xb_format_tessra.h"

using namespace meter;

namespace {

// What the link hands back for this read: the decoded values of a reply that held them all,
// else `tx_fail`.
TxResult read(FuzzedDataProvider& in, const XbRead& r) {
  const size_t len = in.ConsumeIntegralInRange<size_t>(0, size_t(2 * r.count + 8));
  const std::string bytes = in.ConsumeBytesAsString(len);
  const QByteArray reply = QByteArray("\x01\x03\x00", 3) + QByteArray(bytes.data(), qsizetype(bytes.size()));
  TxResult out;
  if (const auto v = rd_values(reply, r.type, r.count)) {
    out.ok = true;
    out.v = *v;
    out.status = Status::ok;
  }
  return out;
}

using Sheet = std::map<std::pair<int, int>, QString>;

void take(Sheet& sheet, const std::vector<CellWrite>& cells) {
  for (const CellWrite& c : cells) {
    FUZZ_CHECK(c.row >= 1 && c.col >= 1 && c.col <= 7);
    sheet[{c.row, c.col}] = c.text;
  }
}

// Each point shows the number that its cell shows after the index.
void check_points(const XbTexts& t) {
  FUZZ_CHECK(t.cells.size() == t.points.size());
  for (size_t k = 0; k < t.cells.size(); ++k)
    FUZZ_CHECK(xb_value_part(t.cells[k].text) == t.points[k].value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static const XbModel* const models[] = {&xb_single(), &xb_korvin(), &xb_tessra()};
  const XbModel& m = *in.PickValueInArray(models);
  const int phase = in.ConsumeIntegralInRange<int>(0, int(m.phases.size()) - 1);
  const int channel = in.ConsumeIntegralInRange<int>(0, 1);
  const int b = in.ConsumeIntegralInRange<int>(0, xb_blocks(m) - 1);
  const XbRegs regs = xb_regs(m, phase);
  const XbRead sample_read = xb_sample_read(m, phase, channel, b);
  FUZZ_CHECK(sample_read.start + sample_read.count <= regs.samples[channel] + m.samples);
  FUZZ_CHECK(regs.samples[1] + m.samples <= 0x10000);

  const TxResult standard = read(in, regs.standard);
  const TxResult values = read(in, regs.values);
  const TxResult volt = read(in, regs.volt);
  const TxResult curr = read(in, regs.curr);
  const TxResult coefs = read(in, regs.coefs);
  const TxResult zeros = read(in, regs.zeros);
  const TxResult samples = read(in, sample_read);

  Sheet sheet;
  std::vector<XbPoint> bars, wave;
  const auto s = xb_standard(standard);
  FUZZ_CHECK(s.has_value() == standard.ok);
  if (s) take(sheet, {*s});
  const auto v = xb_values(values);
  FUZZ_CHECK(v.has_value() == values.ok);
  if (v) take(sheet, *v);
  const auto h = xb_harmonics(volt, curr);
  FUZZ_CHECK(h.has_value() == (volt.ok && curr.ok));
  if (h) {
    FUZZ_CHECK(h->points.size() == size_t(2 * kHarmonicOrders));
    check_points(*h);
    take(sheet, h->cells);
    bars = h->points;
  }
  const WaveScale scale = wave_scale(coefs, zeros);
  FUZZ_CHECK(scale.raw() == !(coefs.ok && zeros.ok));
  const auto w = xb_samples(m, scale, channel, b, samples);
  FUZZ_CHECK(w.has_value() == samples.ok);
  if (w) {
    FUZZ_CHECK(w->points.size() == size_t(m.block));
    check_points(*w);
    take(sheet, w->cells);
    wave = w->points;
  }

  // The redraw from the sheet (tessra, on a change of sheet) gives the fetch's own points.
  const XbChartPoints redrawn = xb_sheet_points(m, [&](int row, int col) {
    const auto it = sheet.find({row, col});
    return it == sheet.end() ? QString() : it->second;
  });
  FUZZ_CHECK(redrawn.bars.size() == size_t(2 * kHarmonicOrders));
  FUZZ_CHECK(redrawn.wave.size() == size_t(2 * m.samples));
  for (const XbPoint& p : bars) FUZZ_CHECK(redrawn.bars[size_t(2 * p.point + p.series)] == p);
  for (const XbPoint& p : wave) FUZZ_CHECK(redrawn.wave[size_t(2 * p.point + p.series)] == p);
  return 0;
}
