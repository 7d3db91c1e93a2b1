#pragma once
// The serial port under the link: 8 data bits, no parity, 1 stop bit.
#include <QSerialPort>

#include "link/transport.h"

namespace meter {

class SerialTransport : public Transport {
  Q_OBJECT
 public:
  explicit SerialTransport(QObject* parent = nullptr);
  // Device and baud rate for the next prepare(); the port is closed, or open so set up.
  void configure(const QString& device, int baud);
  bool set_up_as(const QString& device, int baud) const { return device_ == device && baud_ == baud; }
  QString prepare() override;  // opens the port when it is closed
  QString channel() const override { return device_; }
  QString send(const QByteArray& frame) override;
  qint64 available() const override;
  QByteArray take() override;
  // The interval after request and reply have had their time on the wire.
  int reply_wait(int interval_ms, int request, int reply) const override;
  bool paced() const override { return false; }
  // 3.5 characters of 10 bits; above 19200 baud a fixed 1.75 ms.
  int frame_gap_us() const override;
  bool takes_whole() const override { return true; }  // the port's input is one reply
  bool part_is_bad() const override { return true; }
  bool abandon() override {  // the next transaction opens it afresh
    close();
    return true;
  }
  void close();
  bool is_open() const { return port_.isOpen(); }
  int opens() const { return opens_; }
  // The settings the port object holds, as "9600,n,8,1".
  QString wire_settings() const;

 private:
  int wire_ms(int bytes) const;
  void on_error(QSerialPort::SerialPortError e);

  QSerialPort port_;
  bool closing_ = false;  // the port reports errors of its own close: they change nothing
  QString failure_;       // why the port was closed under a send, or empty
  QString device_;
  int baud_ = 9600;  // the rate the port runs at, or opens with next
  int opens_ = 0;
};

}  // namespace meter
