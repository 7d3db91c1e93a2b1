// A reply of any length and content through the reply check and the value decoders of a read.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "link/frames.h"

using namespace meter;

namespace {

uint32_t be32_at(const QByteArray& b, int pos) {
  uint32_t u = 0;
  for (int j = 0; j < 4; ++j) u = (u << 8) | uint8_t(b[pos + j]);
  return u;
}

// What a read of cnt registers as tp must give from this reply, and its values bit for bit.
void check_values(const QByteArray& reply, uint8_t tp, int cnt) {
  const bool wide = tp != tp_int16;
  const int n = wide ? cnt / 2 : cnt;
  const int needed = 3 + 2 * cnt;
  const auto v = rd_values(reply, tp, cnt);
  FUZZ_CHECK(v.has_value() == (reply.size() >= needed));
  if (!v) return;
  FUZZ_CHECK(int(v->size()) == n);
  for (int k = 0; k < n; ++k) {
    const double x = (*v)[size_t(k)];
    if (tp == tp_int16) {
      const auto word = uint16_t((uint8_t(reply[3 + 2 * k]) << 8) | uint8_t(reply[4 + 2 * k]));
      FUZZ_CHECK(x == double(int16_t(word)));
      continue;
    }
    const uint32_t bits = be32_at(reply, 3 + 4 * k);
    if (tp == tp_int32) {
      FUZZ_CHECK(x == double(int32_t(bits)));
      FUZZ_CHECK(put_long(int32_t(x)) == put_long(int32_t(bits)));
      continue;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    if (std::isnan(f)) {
      FUZZ_CHECK(std::isnan(x));
    } else {
      FUZZ_CHECK(x == double(f));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static const uint8_t types[] = {tp_int16, tp_int32, tp_float};
  const uint8_t tp = in.PickValueInArray(types);
  // Counts as `TX` takes them: 1 to 255 registers, even for the 32-bit types.
  const int cnt = tp == tp_int16 ? in.ConsumeIntegralInRange<int>(1, 255) : 2 * in.ConsumeIntegralInRange<int>(1, 127);
  const int flip = in.ConsumeIntegral<uint16_t>();
  const int i = in.ConsumeIntegral<int>();
  const int off = in.ConsumeIntegral<int>();
  const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
  const QByteArray raw(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));

  // Whatever came, taken as it is: judged, then decoded as the read that waited for it.
  const bool good = reply_ok(raw);
  FUZZ_CHECK(!good || raw.size() >= 3);
  check_values(raw, tp, cnt);
  const auto f = get_float(raw, i, off);
  const auto l = get_long(raw, i, off);
  FUZZ_CHECK(f.has_value() == l.has_value());
  if (const auto w = get_int(raw, i, off)) FUZZ_CHECK(int64_t(off) + 2 * int64_t(i) + 2 <= raw.size());

  // The same bytes closed with their CRC pass, and no single flipped bit gets through.
  if (raw.isEmpty()) return 0;
  QByteArray framed = raw;
  append_crc(framed);
  FUZZ_CHECK(reply_ok(framed));
  check_values(framed, tp, cnt);
  const int bit = flip % (8 * int(framed.size()));
  framed[bit / 8] = char(uint8_t(framed[bit / 8]) ^ (1u << (bit % 8)));
  FUZZ_CHECK(!reply_ok(framed));
  return 0;
}
