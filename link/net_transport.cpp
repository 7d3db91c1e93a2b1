/*
 * Wraps a QTcpSocket as the link's transport. Socket signals become arrived, connected, lost,
 * closed and failed; sends, input counts and reads go straight to the socket. disconnect_now
 * raises closing_ around the abort, so a close of our own still emits lost but not closed.
 */
#include "link/net_transport.h"

namespace meter {

NetTransport::NetTransport(QObject* parent) : Transport(parent) {
  connect(&socket_, &QTcpSocket::readyRead, this, &Transport::arrived);
  connect(&socket_, &QTcpSocket::connected, this, &NetTransport::connected);
  // lost is emitted on every drop; closed only when the drop did not come through disconnect_now.
  connect(&socket_, &QTcpSocket::disconnected, this, [this] {
    emit lost(QStringLiteral("网络连接已断开"));
    if (!closing_) emit closed();
  });
  connect(&socket_, &QTcpSocket::errorOccurred, this, &NetTransport::on_error);
}

void NetTransport::on_error(QAbstractSocket::SocketError kind) {
  // The meter side closing comes as the close.
  if (kind == QAbstractSocket::RemoteHostClosedError) return;
  const QString description = socket_.errorString();
  // The description is read first, then the socket is aborted, so failed() reaches listeners with
  // the socket already closed and without a closed() before it.
  disconnect_now();
  emit failed(kind, description);
}

void NetTransport::connect_to(const QString& host, quint16 port) {
  peer_ = host + ':' + QString::number(port);
  socket_.connectToHost(host, port);
}

void NetTransport::disconnect_now() {
  closing_ = true;
  socket_.abort();
  closing_ = false;
}

QString NetTransport::prepare() {
  if (socket_.state() != QAbstractSocket::ConnectedState) return QStringLiteral("网络未连接");
  return {};
}

QString NetTransport::send(const QByteArray& frame) {
  if (socket_.write(frame) != frame.size()) return socket_.errorString();
  socket_.flush();
  return {};
}

qint64 NetTransport::available() const { return socket_.bytesAvailable(); }

QByteArray NetTransport::take() { return socket_.readAll(); }

}  // namespace meter
