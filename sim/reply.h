#pragma once
// Replies as the meter puts them on the wire. Replies that Modbus allows are libmodbus's own
// (built on a context that writes into a pipe, so a fault can still change them); the
// meter's longer block replies are built here.
#include <QByteArray>
#include <cstdint>
#include <vector>

#include <modbus.h>

namespace sim {

// CRC-16/MODBUS, kept apart from the link's so that each side checks the other.
void append_crc(QByteArray& frame);  // low byte first
bool crc_ok(const QByteArray& frame);

// Slave, 03, byte count (the low byte of twice the count: one byte cannot hold it), data, CRC.
QByteArray long_read_reply(uint8_t slave, const std::vector<uint16_t>& words);

class ReplyBuilder {
 public:
  ReplyBuilder();
  ~ReplyBuilder();
  ReplyBuilder(const ReplyBuilder&) = delete;
  ReplyBuilder& operator=(const ReplyBuilder&) = delete;
  bool ok() const { return ctx_ != nullptr; }

  // libmodbus's reply to req over the registers in map (its writes land in map).
  QByteArray reply(const QByteArray& req, modbus_mapping_t* map);
  QByteArray exception(const QByteArray& req, int code);

 private:
  QByteArray take();

  modbus_t* ctx_ = nullptr;
  int pipe_[2] = {-1, -1};
};

}  // namespace sim
