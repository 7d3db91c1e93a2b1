#pragma once
// The TCP socket under the link; it carries the bare RTU frame. The socket belongs to the
// link; the connection panel connects and disconnects it.
#include <QTcpSocket>

#include "link/transport.h"

namespace meter {

class NetTransport : public Transport {
  Q_OBJECT
 public:
  explicit NetTransport(QTcpSocket* socket, QObject* parent = nullptr);
  QString prepare() override;  // the socket must be connected
  void discard() override;
  QString send(const QByteArray& frame) override;
  qint64 available() const override;
  QByteArray take() override;

 private:
  QTcpSocket* socket_;
};

}  // namespace meter
