/*
 * Times test actions by the link's reply-wait state rather than by the clock. A polling timer runs
 * a callback inside the wait, a single-shot timer samples the state at a deadline, and a marker
 * read flushes the meter's request log.
 */
#include "tests/support/link_watch.h"

#include <gtest/gtest.h>

#include <utility>

#include "link/link.h"

namespace testsupport {

using meter::MeterLink;

std::unique_ptr<QTimer> in_reply_wait(std::function<void()> fn, std::function<bool()> which) {
  auto poll = std::make_unique<QTimer>();
  // The timer is stopped before `fn` is called, so `fn` runs at most once.
  QObject::connect(poll.get(), &QTimer::timeout, poll.get(), [timer = poll.get(), fn = std::move(fn), which] {
    if (MeterLink::instance().rx_flag() != meter::rx_wait || !which()) return;
    timer->stop();
    fn();
  });
  poll->start(2);
  return poll;
}

WaitingAt::WaitingAt(int ms) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, &timer_,
                   [this] { waiting_ = MeterLink::instance().rx_flag() == meter::rx_wait; });
  timer_.start(ms);
}

bool WaitingAt::waiting() {
  timer_.stop();
  return waiting_;
}

std::vector<sim::Request> requests_so_far(sim::MeterSim& s, int marker) {
  s.clear_faults();
  const bool answered = MeterLink::instance().TX(marker, meter::tp_int16, 2, meter::Profile{1000}).ok;
  EXPECT_TRUE(answered) << "the read after them";
  std::vector<sim::Request> r = s.requests();
  // Only an answered marker read is sure to be the last logged request, so only then is it
  // dropped.
  if (answered && !r.empty()) r.pop_back();
  return r;
}

}  // namespace testsupport
