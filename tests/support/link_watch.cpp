#include "tests/support/link_watch.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "link/link.h"

namespace testsupport {

using meter::MeterLink;

QMetaObject::Connection in_wait(QObject* context, std::function<void()> fn, std::function<bool()> which) {
  auto pending = std::make_shared<std::function<void()>>(std::move(fn));
  return QObject::connect(&MeterLink::instance(), &MeterLink::transaction_started, context, [context, pending, which] {
    QTimer::singleShot(0, context, [pending, which] {
      if (*pending && MeterLink::instance().in_transaction() && which()) std::exchange(*pending, nullptr)();
    });
  });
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
  if (answered && !r.empty()) r.pop_back();
  return r;
}

}  // namespace testsupport
