/*
 * Prepares the shared MeterLink singleton for a test against a simulated meter. Serial mode
 * resolves port 1 to the simulator's device path, and network mode opens a loopback TCP
 * connection.
 */
#include "tests/support/link_use.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

namespace testsupport {

using meter::LinkMode;
using meter::MeterLink;

bool connect_socket(int port) {
  // It is static, so a connection made for one test is reused by later tests on the same port.
  static int connected_port = -1;
  MeterLink& link = MeterLink::instance();
  if (link.net_state() == QAbstractSocket::ConnectedState && connected_port == port) return true;
  link.net_disconnect();
  QEventLoop loop;
  QObject::connect(&link, &MeterLink::net_connected, &loop, &QEventLoop::quit);
  QObject::connect(&link, &MeterLink::net_failed, &loop, &QEventLoop::quit);
  // The three-second timer ends the wait when neither signal arrives.
  QTimer::singleShot(3000, &loop, &QEventLoop::quit);
  link.net_connect("127.0.0.1", quint16(port));
  loop.exec();
  connected_port = port;
  return link.net_state() == QAbstractSocket::ConnectedState;
}

void use(sim::MeterSim& s, LinkMode mode, int baud) {
  MeterLink& link = MeterLink::instance();
  link.set_hold_port(false);
  link.com_set = {1, 1, baud, 0, 0, 0};
  link.link_mode = mode;
  const QString device = s.link_path();
  // Any port number other than 1 resolves to an empty string.
  link.set_port_resolver([device](int n) { return n == 1 ? device : QString(); });
  if (mode == LinkMode::network) ASSERT_TRUE(connect_socket(s.tcp_port()));
  s.clear_faults();
  ASSERT_TRUE(link.TX(0x1000, meter::tp_int16, 2, meter::Profile{200}).ok);
  s.clear_requests();
}

}  // namespace testsupport
