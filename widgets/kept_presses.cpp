#include "widgets/kept_presses.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "link/link.h"
#include "widgets/meter_window.h"

namespace meter {

KeptPresses& KeptPresses::instance() {
  static KeptPresses* kept = new KeptPresses(QCoreApplication::instance());
  return *kept;
}

KeptPresses::KeptPresses(QObject* parent) : QObject(parent) {
  MeterLink& link = MeterLink::instance();
  connect(&link, &MeterLink::transaction_finished, this, &KeptPresses::post);
  connect(&link, &MeterLink::operation_finished, this, &KeptPresses::post);
}

void KeptPresses::keep(QWidget* window, QAbstractButton* button, std::function<void()> again) {
  // A button already off for an earlier press of it keeps the state that press holds for it.
  bool enabled = button && button->isEnabled();
  for (const Press& p : presses_)
    if (button && p.button == button) enabled = p.enabled;
  if (button) button->setEnabled(false);
  presses_.push_back({window, button, std::move(again), enabled});
  post();
}

void KeptPresses::drop(const QWidget* window, const QAbstractButton* button) {
  for (auto it = presses_.begin(); it != presses_.end();) {
    if (it->window == window && (!button || it->button == button)) {
      const Press p = std::move(*it);
      it = presses_.erase(it);
      release(p);
    } else {
      ++it;
    }
  }
}

void KeptPresses::set_enabled(QAbstractButton* button, bool enabled) {
  bool kept = false;
  for (Press& p : presses_) {
    if (p.button != button) continue;
    p.enabled = enabled;
    kept = true;
  }
  if (!kept) button->setEnabled(enabled);
}

bool KeptPresses::pending() const {
  return std::any_of(presses_.begin(), presses_.end(), [this](const Press& p) { return ready(p); });
}

bool KeptPresses::ready(const Press& p) const {
  return p.window && std::find(running_.begin(), running_.end(), p.window) == running_.end();
}

// Once no other press of its button is kept, the button gets the state its window gives it.
void KeptPresses::release(const Press& p) {
  if (!p.button) return;
  for (const Press& other : presses_)
    if (other.button == p.button) return;
  p.button->setEnabled(p.enabled);
}

// Queued, so that it runs from the event loop after the routine that ended the transaction
// has returned; a pass that finds the link held waits for the next end.
void KeptPresses::post() {
  if (posted_ || presses_.empty()) return;
  posted_ = true;
  QTimer::singleShot(0, this, &KeptPresses::dispatch);
}

void KeptPresses::dispatch() {
  posted_ = false;
  std::erase_if(presses_, [](const Press& p) { return !p.window; });
  if (MeterWindow::link_busy()) return;
  const auto next = std::find_if(presses_.begin(), presses_.end(), [this](const Press& p) { return ready(p); });
  if (next == presses_.end()) return;
  Press p = std::move(*next);
  presses_.erase(next);
  release(p);
  // A press that leaves the link free (or opens a modal window) lets the next one follow.
  post();
  // Its window locked the button meanwhile (a patrol started by an earlier press): the press
  // goes, unsaid, and the button shows why.
  if (p.button && !p.enabled) return;
  carrying_ = p.window;
  running_.push_back(p.window);
  p.again();
  running_.pop_back();
  carrying_ = nullptr;
  post();  // a later press of its window waited for it
}

bool KeptPresses::carry(const QWidget* window) {
  if (!carrying_ || carrying_ != window) return false;
  carrying_ = nullptr;
  return true;
}

}  // namespace meter
