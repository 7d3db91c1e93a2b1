#pragma once
// Modbus RTU byte layer: CRC-16, request frames, reply check, big-endian values.
// Plain functions on bytes; they know nothing of ports or sockets.
#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace meter {

// Value type `tx_type` of a read.
enum : uint8_t { tp_int16 = 2, tp_int32 = 3, tp_float = 4 };

// `val_buf`: the four bytes of a value to write, most significant first.
using ValBuf = std::array<uint8_t, 4>;

// One CRC-16 step: fold byte `data` into `crc` with the reflected polynomial `poly`.
uint32_t crc16_step(uint32_t data, uint32_t poly, uint32_t crc);
// CRC-16/MODBUS (poly A001 hex, start FFFF hex) of all bytes.
uint16_t crc16(QByteArrayView bytes);
// Appends the CRC of the frame, low byte first.
void append_crc(QByteArray& frame);

// `rd_frame`: function 3 request for cnt registers from start; nothing when a field does
// not fit its bytes (slave 0..255, start 0..FFFF hex, cnt 0..FFFF hex).
std::optional<QByteArray> rd_frame(int slave, int32_t start, int cnt);
// `wr_frame`: function 16 request writing the four bytes of val into registers hi:lo, +1.
std::optional<QByteArray> wr_frame(int slave, uint8_t hi, uint8_t lo, const ValBuf& val);
// Length of the reply to a read of cnt registers.
constexpr int rd_reply_len(int cnt) { return 2 * cnt + 5; }
constexpr int wr_reply_len = 8;
// Length of the reply to a request: a read by its register count, a write (function 16) 8;
// 0 for a frame of another function or too short to say.
int reply_len(QByteArrayView request);
// The request reads registers (function 3).
bool reads(QByteArrayView request);

// A reply is good when its last two bytes are the CRC of the rest; under 3 bytes never.
bool reply_ok(QByteArrayView reply);
// The bytes begin with a whole exception reply: slave, function with bit 7 set, code, CRC.
constexpr int exception_reply_len = 5;
bool exception_reply(QByteArrayView bytes);

// Value i of a reply whose values start at byte off; nothing when outside the bytes.
std::optional<float> get_float(QByteArrayView buf, int i, int off);
std::optional<int32_t> get_long(QByteArrayView buf, int i, int off);
std::optional<int16_t> get_int(QByteArrayView buf, int i, int off);

// The values of a read of cnt registers as type tp from a reply (values from byte 3): cnt
// 16-bit integers, or cnt / 2 32-bit integers or singles; nothing when a value is outside it.
std::optional<std::vector<double>> rd_values(QByteArrayView reply, uint8_t tp, int cnt);

// The single rounded to 7 significant digits, as its big-endian bytes.
ValBuf put_float(float v);
ValBuf put_long(int32_t v);

}  // namespace meter
