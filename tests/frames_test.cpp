// Byte layer: CRC, request frames, reply check and value conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "link/frames.h"
#include "core/rounding.h"

using namespace meter;

namespace {

// fromHex skips characters that are not hex digits, so these literals are built only from digit
// pairs.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// Copies exactly four bytes, so a ValBuf must hold at least four; the test compares them in the
// order stored.
QByteArray bytes(const ValBuf& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), 4); }

// memcpy sets the exact bit pattern of a float without aliasing trouble, so the cases below can
// name floats one unit off a round value.
float single_of(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

TEST(FrameCrc, CheckValueOfDigitsOneToNine) {
  // Folding crc16_step byte by byte from 0xFFFF with the reflected polynomial 0xA001 must give
  // what crc16 gives in one call, the standard check value for "123456789".
  uint32_t c = 0xFFFF;
  for (char b : QByteArray("123456789")) c = crc16_step(uint8_t(b), 0xA001, c);
  EXPECT_EQ(c, 0x4B37u);
  EXPECT_EQ(crc16("123456789"), 0x4B37);
}

// Each frame is address, function, two-byte start and two-byte count, all high byte first, then
// the CRC with its low byte first; writes add a byte count of 4 and the four value bytes after the
// count.
TEST(FrameLayout, RequestsOnTheWire) {
  struct Case {
    std::optional<QByteArray> frame;
    const char* wire;
  } cases[] = {
      {rd_frame(1, 0x1000, 2), "010310000002c0cb"},
      {rd_frame(1, 0x100, 54), "010301000036c420"},
      {wr_frame(1, 0, 0, put_long(0)), "01100000000204" "00000000" "f3af"},
      {wr_frame(1, 0, 0, put_long(int32_t(0x80000000u))), "01100000000204" "80000000" "da6f"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.frame);
    EXPECT_EQ(c.frame->toHex(), QByteArray(c.wire));
  }
}

// 1680 is 0x0690 at bytes 4 and 5, and the reply is 3 header bytes, 2 × 1680 data bytes and 2 CRC
// bytes, 3365 in all.
TEST(FrameLayout, BlockCountTakesTwoBytes) {
  const auto f = rd_frame(1, 6, 1680);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->mid(4, 2).toHex(), "0690");
  EXPECT_EQ(rd_reply_len(1680), 3365);
}

// No caller passes a reply length: it follows from the request's function and count.
TEST(FrameLayout, ReplyLengthFollowsTheRequest) {
  // A function-6 request with a valid CRC, so only the function code makes reply_len return 0.
  QByteArray other = QByteArray::fromHex("010600800012");
  append_crc(other);
  // A read of 2 registers expects 3 + 4 + 2 = 9 bytes; a write reply is the 8-byte echo; 0 means
  // no length can be told.
  struct Case {
    std::optional<QByteArray> request;
    int len;
    bool read;
  } cases[] = {
      {rd_frame(1, 0x1000, 2), 9, true},
      {rd_frame(1, 6, 1680), 3365, true},
      {rd_frame(1, 0, 0x7FFF), 2 * 0x7FFF + 5, true},
      {wr_frame(1, 0, 0x80, put_float(1.25f)), 8, false},
      {other, 0, false},                           // function 6: none of ours
      {QByteArray::fromHex("0103100000"), 0, true},  // cut short before the count
      {QByteArray(), 0, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.request);
    SCOPED_TRACE(c.request->toHex().toStdString());
    // The five-byte read still counts as a read from its function byte, but with no count its
    // length is 0.
    EXPECT_EQ(reply_len(*c.request), c.len);
    EXPECT_EQ(reads(*c.request), c.read);
  }
}

// Address must fit one byte and start and count two; the last line shows 255 and 0xFFFF are still
// accepted.
TEST(FrameLayout, FieldsThatDoNotFitTheirBytesGiveNoFrame) {
  EXPECT_FALSE(rd_frame(256, 0, 2));
  EXPECT_FALSE(rd_frame(-1, 0, 2));
  EXPECT_FALSE(rd_frame(1, -1, 2));
  EXPECT_FALSE(rd_frame(1, 0x10000, 2));
  EXPECT_FALSE(rd_frame(1, 0, 0x10000));
  EXPECT_FALSE(wr_frame(300, 0, 0, put_long(1)));
  EXPECT_TRUE(rd_frame(255, 0xFFFF, 0xFFFF));
}

TEST(FrameLayout, ReplyIsJudgedByItsCrcAlone) {
  QByteArray good = hex("010304000100020000");
  // The CRC goes low byte at index 7, high byte at index 8, so swapping them must fail.
  const uint16_t c = crc16(good.first(7));
  good[7] = char(c & 0xFF);
  good[8] = char(c >> 8);
  EXPECT_TRUE(reply_ok(good));

  QByteArray swapped = good;
  std::swap(swapped[7], swapped[8]);
  EXPECT_FALSE(reply_ok(swapped));

  // Position 1 is the function code and 2 the byte count; once the CRC is recomputed reply_ok
  // still passes, showing it reads nothing but the CRC.
  for (int pos : {1, 2}) {  // wrong function code, wrong byte count, CRC made to fit
    QByteArray odd = good.first(7);
    odd[pos] = char(0x55);
    append_crc(odd);
    EXPECT_TRUE(reply_ok(odd)) << pos;
  }
  EXPECT_FALSE(reply_ok(QByteArray()));
  // The CRC of no bytes stays at 0xFFFF, so "ffff" would match if an empty payload were allowed;
  // the three-byte case shows one payload byte is enough.
  EXPECT_FALSE(reply_ok(hex("ffff")));
  QByteArray three(1, '\x01');
  append_crc(three);
  EXPECT_TRUE(reply_ok(three));
}

TEST(FrameValues, ReadBigEndian) {
  EXPECT_EQ(get_int(hex("ffff"), 0, 0), int16_t(-1));
  EXPECT_EQ(get_int(hex("8000"), 0, 0), int16_t(-32768));
  EXPECT_EQ(get_long(hex("80000000"), 0, 0), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(get_float(hex("3fc00000"), 0, 0), 1.5f);
  // Value i at offset 3 of a reply: bytes 3 + 4i on.
  const QByteArray reply = hex("010308" "00000001" "3fc00000" "0000");
  EXPECT_EQ(get_long(reply, 0, 3), 1);
  EXPECT_EQ(get_float(reply, 1, 3), 1.5f);
  // An int16 index steps two bytes, so index 2 from offset 3 starts at byte 7, the high half of
  // the float.
  EXPECT_EQ(get_int(reply, 2, 3), int16_t(0x3FC0));
}

// A value fails when any of its bytes lies outside; get_float index 1 needs bytes 4 to 7 of four.
// The maximum-int case must fail rather than wrap into range.
TEST(FrameValues, OutsideTheBytesIsNoValue) {
  const QByteArray four = hex("01020304");
  EXPECT_FALSE(get_float(four, 1, 0));
  EXPECT_FALSE(get_long(four, 0, 1));
  EXPECT_FALSE(get_int(four, 2, 0));
  EXPECT_FALSE(get_int(four, 0, -1));
  EXPECT_FALSE(get_long(four, -1, 0));
  EXPECT_FALSE(get_float(QByteArray(), 0, 3));
  EXPECT_FALSE(get_long(four, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()));
  EXPECT_TRUE(get_int(four, 1, 0));
}

// Each value is cut to seven significant digits before storing: 16777216 becomes 16777220, whose
// nearest float is 2^24 + 4.
TEST(FrameValues, PutFloatRoundsToSevenDigits) {
  struct Case {
    float v;
    const char* stored;
  } cases[] = {
      {1.5f, "3fc00000"},
      {16777216.0f, "4b800002"},        // 2^24 becomes 2^24 + 4
      {single_of(0x3F800001), "3f800000"},
      {single_of(0x3EAAAAAB), "3eaaaaaa"},  // one third
      {0.0f, "00000000"},
      {-100.25f, "c2c88000"},
  };
  for (const auto& c : cases) EXPECT_EQ(bytes(put_float(c.v)).toHex(), QByteArray(c.stored)) << c.v;
}

TEST(FrameValues, PutLong) {
  EXPECT_EQ(bytes(put_long(std::numeric_limits<int32_t>::min())).toHex(), "80000000");
  EXPECT_EQ(bytes(put_long(1)).toHex(), "00000001");
  EXPECT_EQ(bytes(put_long(-2)).toHex(), "fffffffe");
}

// Halves go to the even neighbour; 2147483647.5 rounds up to 2^31, out of int32 range, so it gives
// no value, as do NaN and infinity.
TEST(FrameValues, RoundLongTakesHalvesToEven) {
  EXPECT_EQ(round32(2.5), 2);
  EXPECT_EQ(round32(3.5), 4);
  EXPECT_EQ(round32(-2.5), -2);
  EXPECT_EQ(round32(2147483647.4), 2147483647);
  EXPECT_EQ(round32(-2147483648.0), std::numeric_limits<int32_t>::min());
  EXPECT_FALSE(round32(2147483647.5));
  EXPECT_FALSE(round32(-2147483649.0));
  EXPECT_FALSE(round32(std::nan("")));
  EXPECT_FALSE(round32(INFINITY));
}

// The count is in 16-bit registers read from offset 3, so 4 registers give four int16 values or
// two 32-bit ones.
TEST(FrameValues, ReadValuesOfEachType) {
  const QByteArray reply = hex("010308" "ffff8000" "3fc00000" "0000");
  EXPECT_EQ(rd_values(reply, tp_int16, 4), (std::vector<double>{-1, -32768, 0x3FC0, 0}));
  EXPECT_EQ(rd_values(reply, tp_int32, 4), (std::vector<double>{-32768, 0x3FC00000}));
  const auto floats = rd_values(reply, tp_float, 4);
  ASSERT_TRUE(floats);
  ASSERT_EQ(floats->size(), 2u);
  EXPECT_TRUE(std::isnan((*floats)[0]));  // bits as they came
  EXPECT_EQ((*floats)[1], 1.5);
  // A value beyond the reply fails the whole read; none is made up.
  EXPECT_FALSE(rd_values(reply, tp_int16, 6));
  EXPECT_FALSE(rd_values(reply.first(10), tp_float, 4));
}
