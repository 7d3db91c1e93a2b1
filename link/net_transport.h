#pragma once
// The TCP connection to the meter's network adapter; it carries the bare RTU frame. The link
// owns it; the connection panel connects and disconnects it and hears how it ends.
#include <QTcpSocket>

#include "link/transport.h"

namespace meter {

class NetTransport : public Transport {
  Q_OBJECT
 public:
  explicit NetTransport(QObject* parent = nullptr);
  QString prepare() override;  // the socket must be connected
  void discard() override;
  QString send(const QByteArray& frame) override;
  qint64 available() const override;
  QByteArray take() override;
  // The adapter paces the reply: the wait is the interval after the last bytes came.
  int reply_wait(int interval_ms, int, int) const override { return interval_ms; }
  bool paced() const override { return true; }
  // Its pace unknown, the span that ends a reply here too.
  int quiet_span(int interval_ms, int) const override { return interval_ms; }
  bool takes_whole() const override { return false; }
  bool part_is_bad() const override { return false; }  // left in the socket, dropped before the next send
  void abandon() override {}  // the connection is the connection panel's

  // Starts connecting; the outcome comes as connected() or failed().
  void connect_to(const QString& host, quint16 port);
  // Our own close: no closed() follows.
  void disconnect_now();
  QAbstractSocket::SocketState state() const { return socket_.state(); }

 signals:
  void connected();
  void closed();  // by the meter side
  // The connection could not be made or broke; the socket is closed again.
  void failed(QAbstractSocket::SocketError kind, const QString& description);

 private:
  void on_error(QAbstractSocket::SocketError kind);

  QTcpSocket socket_;
  bool closing_ = false;
};

}  // namespace meter
