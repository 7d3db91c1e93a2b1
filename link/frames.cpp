/*
 * Builds Modbus RTU request frames, checks replies by their CRC, and reads or writes big-endian
 * register values. Requests come from rd_frame or wr_frame, and each ends in append_crc. reply_len
 * says how many bytes a request's reply should have, and reply_ok and exception_reply judge the
 * bytes that came. rd_values decodes a read reply from byte 3 through get_int, get_long or
 * get_float, which give nothing when a value lies past the bytes.
 */
#include "link/frames.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace meter {

namespace {
constexpr uint8_t fn_read = 0x03;
constexpr uint8_t fn_write = 0x10;
}  // namespace

uint32_t crc16_step(uint32_t data, uint32_t poly, uint32_t crc) {
  for (int k = 0; k < 8; ++k) {
    // The low bit of data xor crc decides whether poly is folded in after the shift; data shifts
    // too, so its 8 bits are taken lowest first.
    crc = ((data ^ crc) & 1u) ? (crc >> 1) ^ poly : crc >> 1;
    data >>= 1;
  }
  return crc;
}

uint16_t crc16(QByteArrayView bytes) {
  uint32_t c = 0xFFFF;
  for (char b : bytes) c = crc16_step(uint8_t(b), 0xA001, c);
  return uint16_t(c);
}

void append_crc(QByteArray& frame) {
  const uint16_t c = crc16(frame);
  frame.append(char(c & 0xFF));
  frame.append(char(c >> 8));
}

std::optional<QByteArray> rd_frame(int slave, int32_t start, int cnt) {
  // Each field must fit its bytes rather than wrap: start 65536 gives nothing instead of a request
  // for register 0.
  if (slave < 0 || slave > 0xFF || start < 0 || start > 0xFFFF || cnt < 0 || cnt > 0xFFFF)
    return std::nullopt;
  QByteArray f;
  f.reserve(8);
  f.append(char(slave));
  f.append(char(fn_read));
  // Big-endian: start 0x1234 gives bytes 12 34, and cnt the same way.
  f.append(char(start >> 8));
  f.append(char(start & 0xFF));
  f.append(char(cnt >> 8));
  f.append(char(cnt & 0xFF));
  append_crc(f);
  return f;
}

std::optional<QByteArray> wr_frame(int slave, uint8_t hi, uint8_t lo, const ValBuf& val) {
  if (slave < 0 || slave > 0xFF) return std::nullopt;
  QByteArray f;
  f.reserve(13);
  // The header is slave, function 16, register hi lo, register count 00 02 and byte count 4. With
  // the 4 value bytes and the 2 CRC bytes the frame has 13 bytes.
  for (int b : {slave, int(fn_write), int(hi), int(lo), 0x00, 0x02, 0x04}) f.append(char(b));
  for (uint8_t b : val) f.append(char(b));
  append_crc(f);
  return f;
}

bool reads(QByteArrayView request) { return request.size() >= 2 && uint8_t(request[1]) == fn_read; }

int reply_len(QByteArrayView request) {
  if (request.size() < 6) return 0;
  // The register count comes from bytes 4 and 5: 10 registers give 2 * 10 + 5 = 25 bytes.
  if (reads(request)) return rd_reply_len(uint8_t(request[4]) << 8 | uint8_t(request[5]));
  return uint8_t(request[1]) == fn_write ? wr_reply_len : 0;
}

bool reply_ok(QByteArrayView reply) {
  const qsizetype n = reply.size();
  if (n < 3) return false;
  // The CRC covers all but the last two bytes, which hold it low byte first, as append_crc writes
  // it.
  const uint16_t c = crc16(reply.first(n - 2));
  return uint8_t(reply[n - 2]) == (c & 0xFF) && uint8_t(reply[n - 1]) == (c >> 8);
}

bool exception_reply(QByteArrayView bytes) {
  // Only the first 5 bytes are checked, so bytes that follow an exception reply do not spoil it.
  return bytes.size() >= exception_reply_len && (uint8_t(bytes[1]) & 0x80) && reply_ok(bytes.first(exception_reply_len));
}

namespace {

// The big-endian 32 bits at byte pos, or nothing when they are not all there.
std::optional<uint32_t> be32(QByteArrayView buf, int64_t pos) {
  // The position is 64-bit so off + 4 * i cannot overflow.
  if (pos < 0 || pos + 4 > buf.size()) return std::nullopt;
  uint32_t u = 0;
  for (int j = 0; j < 4; ++j) u = (u << 8) | uint8_t(buf[pos + j]);
  return u;
}

ValBuf bytes_of(uint32_t u) {
  return {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
}

}  // namespace

std::optional<float> get_float(QByteArrayView buf, int i, int off) {
  const auto u = be32(buf, int64_t(off) + 4 * int64_t(i));
  if (!u) return std::nullopt;
  float f;
  // memcpy takes the bits of u as the float's own, with no numeric conversion.
  std::memcpy(&f, &*u, 4);
  return f;
}

std::optional<int32_t> get_long(QByteArrayView buf, int i, int off) {
  const auto u = be32(buf, int64_t(off) + 4 * int64_t(i));
  if (!u) return std::nullopt;
  return int32_t(*u);
}

std::optional<int16_t> get_int(QByteArrayView buf, int i, int off) {
  const int64_t pos = int64_t(off) + 2 * int64_t(i);
  if (pos < 0 || pos + 2 > buf.size()) return std::nullopt;
  return int16_t(uint16_t((uint8_t(buf[pos]) << 8) | uint8_t(buf[pos + 1])));
}

std::optional<std::vector<double>> rd_values(QByteArrayView reply, uint8_t tp, int cnt) {
  const bool wide = tp == tp_int32 || tp == tp_float;
  // A 32-bit value spans two registers, so cnt 4 gives 2 values.
  const int n = wide ? cnt / 2 : cnt;
  std::vector<double> v;
  v.reserve(size_t(std::max(n, 0)));
  for (int k = 0; k < n; ++k) {
    std::optional<double> x;
    if (tp == tp_int16) {
      if (const auto i = get_int(reply, k, 3)) x = *i;
    } else if (tp == tp_int32) {
      if (const auto l = get_long(reply, k, 3)) x = *l;
    } else if (const auto f = get_float(reply, k, 3)) {
      x = *f;
    }
    if (!x) return std::nullopt;
    v.push_back(*x);
  }
  return v;
}

ValBuf put_float(float v) {
  // Through decimal text of at most 7 significant digits and back to the nearest single.
  char text[32];
  const auto w = std::to_chars(text, text + sizeof text, double(v), std::chars_format::general, 7);
  // back starts as v, so text that fails to parse leaves the value as it was.
  double back = double(v);
  std::from_chars(text, w.ptr, back);
  const float r = float(back);
  uint32_t u;
  std::memcpy(&u, &r, 4);
  return bytes_of(u);
}

ValBuf put_long(int32_t v) { return bytes_of(uint32_t(v)); }

}  // namespace meter
