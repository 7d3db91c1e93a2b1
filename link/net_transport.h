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
  QString channel() const override { return peer_; }  // the address and port last connected to
  QString send(const QByteArray& frame) override;
  qint64 available() const override;
  QByteArray take() override;
  // The adapter paces the reply: the wait is the interval after the last bytes came.
  int reply_wait(int interval_ms, int, int) const override { return interval_ms; }
  bool paced() const override { return true; }
  int frame_gap_us() const override { return 0; }  // the adapter frames the line
  bool takes_whole() const override { return false; }
  bool part_is_bad() const override { return false; }
  bool abandon() override { return false; }  // the connection is the connection panel's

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

  QString peer_;  // before the socket: its close at destruction still reports to the link
  QTcpSocket socket_;
  bool closing_ = false;
};

}  // namespace meter
