#pragma once
// The link's own events and the meter's request log as a test's clock: a test acts in a wait
// and judges a time-out at the event it means, however a loaded machine stretches the times
// between them.
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

#include "sim/meter_sim.h"

namespace testsupport {

// `fn` once, from the first pass of the event loop in the wait of the first transaction from
// now on for which `which` holds (by then `tx_buf` is its request); the connection is the
// caller's to end.
QMetaObject::Connection in_wait(QObject* context, std::function<void()> fn,
                                std::function<bool()> which = [] { return true; });

// Whether the link still waited for a reply when a timer started now fell due. The event loop
// takes due timers in the order they fell due, however late it runs: a time-out due before it,
// or an abort that came before, has ended its wait by then.
class WaitingAt {
 public:
  explicit WaitingAt(int ms);
  // Once the transaction has returned: a timer not due by then found no wait.
  bool waiting();

 private:
  QTimer timer_;
  bool waiting_ = false;
};

// What the meter has had so far, its faults cleared. It logs each request as it takes it, in
// order: once it has answered a read sent now (of `marker`, two registers), every earlier
// request is in its log. That read is left out.
std::vector<sim::Request> requests_so_far(sim::MeterSim& s, int marker = 0x1000);

}  // namespace testsupport
