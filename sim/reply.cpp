/*
 * Builds Modbus RTU reply frames. It holds CRC helpers and a hand-built read reply for blocks too
 * long for Modbus. ReplyBuilder has libmodbus write its replies and exceptions into a pipe, then
 * reads the bytes back out as one frame. The pipe is emptied after each call, so replies never run
 * together.
 */
#include "sim/reply.h"

#include <fcntl.h>
#include <unistd.h>

namespace sim {

namespace {

// Reflected CRC-16 with polynomial 0xA001 and start value 0xFFFF, worked bit by bit.
uint16_t crc16(const char* data, int n) {
  uint16_t c = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    c ^= uint8_t(data[i]);
    for (int b = 0; b < 8; ++b) c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
  }
  return c;
}

}  // namespace

void append_crc(QByteArray& frame) {
  const uint16_t c = crc16(frame.constData(), int(frame.size()));
  frame.append(char(c & 0xFF));
  frame.append(char(c >> 8));
}

bool crc_ok(const QByteArray& frame) {
  // A frame needs at least one byte besides its two CRC bytes.
  if (frame.size() < 3) return false;
  const uint16_t c = crc16(frame.constData(), int(frame.size()) - 2);
  return uint8_t(frame[frame.size() - 2]) == (c & 0xFF) && uint8_t(frame[frame.size() - 1]) == (c >> 8);
}

QByteArray long_read_reply(uint8_t slave, const std::vector<uint16_t>& words) {
  QByteArray r;
  r.reserve(int(2 * words.size() + 5));
  r.append(char(slave));
  r.append(char(3));
  // For example, 200 words give 400 bytes, sent as 400 & 0xFF = 144.
  r.append(char((2 * words.size()) & 0xFF));
  for (uint16_t w : words) {
    r.append(char(w >> 8));
    r.append(char(w & 0xFF));
  }
  append_crc(r);
  return r;
}

ReplyBuilder::ReplyBuilder() {
  // If the pipe or the context fails, ctx_ stays null, so ok() is false and reply and exception
  // return an empty frame.
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  ctx_ = modbus_new_rtu("/dev/null", 115200, 'N', 8, 1);
  if (!ctx_) return;
  // The pipe's write end serves as the context's socket, so replies go into the pipe and not onto
  // a serial line.
  modbus_set_socket(ctx_, pipe_[1]);
  // libmodbus sleeps its response time-out before some exception replies; the meter does not.
  modbus_set_response_timeout(ctx_, 0, 1);
}

ReplyBuilder::~ReplyBuilder() {
  if (ctx_) modbus_free(ctx_);
  for (int fd : pipe_)
    if (fd >= 0) close(fd);
}

QByteArray ReplyBuilder::take() {
  QByteArray out;
  char buf[512];
  for (;;) {
    const ssize_t n = read(pipe_[0], buf, sizeof buf);
    // The read end is nonblocking, so read returns -1 once the pipe is empty, which ends the loop.
    if (n <= 0) break;
    out.append(buf, int(n));
  }
  return out;
}

QByteArray ReplyBuilder::reply(const QByteArray& req, modbus_mapping_t* map) {
  if (!ctx_) return {};
  modbus_reply(ctx_, reinterpret_cast<const uint8_t*>(req.constData()), int(req.size()), map);
  return take();
}

QByteArray ReplyBuilder::exception(const QByteArray& req, int code) {
  if (!ctx_) return {};
  modbus_reply_exception(ctx_, reinterpret_cast<const uint8_t*>(req.constData()), unsigned(code));
  return take();
}

}  // namespace sim
