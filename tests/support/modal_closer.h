#pragma once
// A modal window runs its own event loop: a test reaches it from there. Until it goes, a timer
// looks for window W showing; the first time it is, `seen` gets it, and it is closed.
#include <QTimer>

#include <functional>
#include <memory>

namespace testsupport {

template <class W>
std::unique_ptr<QTimer> close_modal_when_shown(std::function<void(W&)> seen) {
  auto poll = std::make_unique<QTimer>();
  QObject::connect(poll.get(), &QTimer::timeout, [seen = std::move(seen)] {
    if (W* w = W::loaded(); w && w->isVisible()) {
      seen(*w);
      w->close();
    }
  });
  poll->start(20);
  return poll;
}

}  // namespace testsupport
