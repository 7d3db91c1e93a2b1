#include "link/net_transport.h"

namespace meter {

NetTransport::NetTransport(QTcpSocket* socket, QObject* parent) : Transport(parent), socket_(socket) {
  connect(socket_, &QTcpSocket::readyRead, this, &Transport::arrived);
  connect(socket_, &QTcpSocket::disconnected, this, [this] { emit lost(QStringLiteral("网络连接已断开")); });
}

QString NetTransport::prepare() {
  if (socket_->state() != QAbstractSocket::ConnectedState) return QStringLiteral("网络未连接");
  return {};
}

void NetTransport::discard() { socket_->readAll(); }

QString NetTransport::send(const QByteArray& frame) {
  if (socket_->write(frame) != frame.size()) return socket_->errorString();
  socket_->flush();
  return {};
}

qint64 NetTransport::available() const { return socket_->bytesAvailable(); }

QByteArray NetTransport::take() { return socket_->readAll(); }

}  // namespace meter
