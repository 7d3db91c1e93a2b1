#include "link/serial_transport.h"

#include <algorithm>
#include <cstdint>

namespace meter {

namespace {
constexpr qint64 kReadBuffer = 16384;  // one chunk of the device's buffer
constexpr int kFastGapUs = 1750;       // the frame gap above 19200 baud
}  // namespace

SerialTransport::SerialTransport(QObject* parent) : Transport(parent) {
  port_.setDataBits(QSerialPort::Data8);
  port_.setParity(QSerialPort::NoParity);
  port_.setStopBits(QSerialPort::OneStop);
  port_.setFlowControl(QSerialPort::NoFlowControl);
  // Unbounded, the port reserves 32 KiB for every read of a few bytes and frees it again when
  // the reply is taken: heap churn on every byte burst. Within one chunk of its buffer it reuses
  // that chunk. The longest reply (3365 bytes) stays far below, and input is taken as it comes.
  port_.setReadBufferSize(kReadBuffer);
  connect(&port_, &QSerialPort::readyRead, this, &Transport::arrived);
  connect(&port_, &QSerialPort::errorOccurred, this, &SerialTransport::on_error);
}

// A pulled adapter's descriptor reports a read error at every turn of the event loop, or the
// port gives up on it: the link ends a wait on it or closes the port at once.
void SerialTransport::on_error(QSerialPort::SerialPortError e) {
  if (e == QSerialPort::NoError || closing_ || !port_.isOpen()) return;
  failure_ = port_.errorString();
  if (e == QSerialPort::ReadError) emit line_error(failure_);
  else emit lost(failure_);
}

void SerialTransport::configure(const QString& device, int baud) {
  if (port_.isOpen()) return;
  port_.setPortName(device);
  device_ = device;
  baud_ = baud;
}

QString SerialTransport::prepare() {
  if (port_.isOpen()) return {};
  failure_.clear();
  if (baud_ <= 0 || !port_.setBaudRate(baud_)) return QStringLiteral("无效的波特率");
  if (!port_.open(QIODevice::ReadWrite)) {
    const QString why = port_.errorString();
    port_.clearError();
    return why;
  }
  ++opens_;
  return {};
}

// The port may have failed and been closed since it was made ready.
QString SerialTransport::send(const QByteArray& frame) {
  if (!port_.isOpen()) return failure_.isEmpty() ? port_.errorString() : failure_;
  if (port_.write(frame) != frame.size()) return port_.errorString();
  port_.flush();
  return {};
}

qint64 SerialTransport::available() const { return port_.bytesAvailable(); }

QByteArray SerialTransport::take() { return port_.isOpen() ? port_.readAll() : QByteArray(); }

// Time that bytes take on the line at the rate the port was set up with for this attempt (the
// keeper's reads run at its set-up, whatever the baud combo says now), 10 bits a byte.
int SerialTransport::wire_ms(int bytes) const {
  if (baud_ <= 0) return 0;
  const int64_t ms = (int64_t(bytes) * 10 * 1000 + baud_ - 1) / baud_;
  return int(std::min<int64_t>(ms, INT32_MAX / 2));
}

int SerialTransport::reply_wait(int interval_ms, int request, int reply) const {
  return interval_ms + wire_ms(request + reply);
}

int SerialTransport::frame_gap_us() const {
  if (baud_ <= 0 || baud_ > 19200) return kFastGapUs;
  return int((int64_t(35) * 1000000 + baud_ - 1) / baud_);
}

void SerialTransport::close() {
  if (!port_.isOpen() || closing_) return;
  closing_ = true;
  port_.close();
  closing_ = false;
}

QString SerialTransport::wire_settings() const {
  QChar parity = 'n';
  switch (port_.parity()) {
    case QSerialPort::EvenParity: parity = 'e'; break;
    case QSerialPort::OddParity: parity = 'o'; break;
    case QSerialPort::SpaceParity: parity = 's'; break;
    case QSerialPort::MarkParity: parity = 'm'; break;
    default: break;
  }
  const QString stop = port_.stopBits() == QSerialPort::TwoStop          ? "2"
                       : port_.stopBits() == QSerialPort::OneAndHalfStop ? "1.5"
                                                                         : "1";
  return QString("%1,%2,%3,%4").arg(port_.baudRate()).arg(parity).arg(int(port_.dataBits())).arg(stop);
}

}  // namespace meter
