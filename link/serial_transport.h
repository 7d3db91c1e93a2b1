#pragma once
// The serial port under the link: 8 data bits, no parity, 1 stop bit.
#include <QSerialPort>

#include "link/transport.h"

namespace meter {

class SerialTransport : public Transport {
  Q_OBJECT
 public:
  explicit SerialTransport(QObject* parent = nullptr);
  // Device and baud rate for the next prepare(); an open port set up otherwise is closed.
  void configure(const QString& device, int baud);
  QString prepare() override;  // opens the port when it is closed
  void discard() override;
  QString send(const QByteArray& frame) override;
  qint64 available() const override;
  QByteArray take() override;
  void close();
  bool is_open() const { return port_.isOpen(); }
  int opens() const { return opens_; }
  int baud() const { return baud_; }  // the rate the port runs at, or opens with next
  // The settings the port object holds, as "9600,n,8,1".
  QString wire_settings() const;

 private:
  QSerialPort port_;
  QString device_;
  int baud_ = 9600;
  int opens_ = 0;
};

}  // namespace meter
