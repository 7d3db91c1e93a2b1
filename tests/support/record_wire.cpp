#include "tests/support/record_wire.h"

#include <QTimer>

#include "link/frames.h"
#include "link/link.h"

namespace testsupport {

using meter::MeterLink;

std::vector<std::string> record_wire(const sim::MeterSim& meter) {
  std::vector<std::string> out;
  for (const sim::Request& r : meter.requests()) {
    if (r.function == 16 && r.start == 0)
      out.push_back("page " + std::to_string(*meter::get_long(r.frame, 0, 7)));
    else if (r.function == 16)
      out.push_back("write " + std::to_string(r.start) + " " + std::to_string(*meter::get_long(r.frame, 0, 7)));
    else if (r.start == 0 && r.count == 6)
      out.push_back("info");
    else
      out.push_back("block " + std::to_string(r.start) + " " + std::to_string(r.count));
  }
  return out;
}

int record_blocks(const sim::MeterSim& meter) {
  int n = 0;
  for (const std::string& s : record_wire(meter)) n += s.rfind("block", 0) == 0;
  return n;
}

namespace {

// At the next pass of the event loop, f if the link then waits for a reply; while the transaction
// has not sent yet (its line not quiet), the pass after.
void when_sent(QObject* once, std::function<void()> f) {
  QTimer::singleShot(0, once, [once, f] {
    const MeterLink& link = MeterLink::instance();
    if (link.rx_flag() == meter::rx_wait) {
      once->deleteLater();
      f();
    } else if (link.in_transaction()) {
      when_sent(once, f);
    }
  });
}

}  // namespace

void during_block(int start, std::function<void()> f) {
  // Owned by the link, so a block that never comes leaves no stray object behind.
  auto* once = new QObject(&MeterLink::instance());
  QObject::connect(&MeterLink::instance(), &MeterLink::transaction_started, once, [once, start, f] {
    const QByteArray& tx = MeterLink::instance().tx_buf();
    if (tx.size() < 4 || tx[1] != 3 || (uint8_t(tx[2]) << 8 | uint8_t(tx[3])) != start) return;
    when_sent(once, f);
  });
}

}  // namespace testsupport
