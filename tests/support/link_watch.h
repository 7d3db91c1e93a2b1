#pragma once
// The link's own events and the meter's request log as a test's clock: a test acts in a wait
// and judges a time-out at the event it means, however a loaded machine stretches the times
// between them.
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "sim/meter_sim.h"

namespace testsupport {

// `fn` once, as soon as the link waits for the reply to a request for which `which` holds
// (`tx_buf` is that request then). Looked for every few milliseconds until then, or until the
// timer returned goes.
std::unique_ptr<QTimer> in_reply_wait(std::function<void()> fn, std::function<bool()> which = [] { return true; });

// Whether the link still waited for a reply when a timer started now fell due. Started just
// before a transaction whose reply wait begins at once, it tells whether that wait outlasted
// `ms`: the event loop takes due timers in the order they fell due, however late it runs, so
// the link's own time-out due before it, or an abort that came before, has ended the wait.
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
// request is in its log. That read is left out. A request still on its way when the faults
// are cleared would be answered, and its late reply taken for the read's.
std::vector<sim::Request> requests_so_far(sim::MeterSim& s, int marker = 0x1000);

}  // namespace testsupport
