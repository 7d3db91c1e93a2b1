#include "widgets/kept_presses.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include "link/link.h"
#include "widgets/meter_window.h"

namespace meter {

namespace {

void release(QAbstractButton* button) {
  if (button) button->setEnabled(true);
}

}  // namespace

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
  drop(window);
  if (button) button->setEnabled(false);
  presses_.push_back({window, button, std::move(again)});
  post();
}

void KeptPresses::drop(const QWidget* window, const QAbstractButton* button) {
  for (auto it = presses_.begin(); it != presses_.end();) {
    if (it->window == window && (!button || it->button == button)) {
      release(it->button);
      it = presses_.erase(it);
    } else {
      ++it;
    }
  }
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
  while (!presses_.empty() && !presses_.front().window) presses_.pop_front();
  if (presses_.empty() || MeterWindow::link_busy()) return;
  Press p = std::move(presses_.front());
  presses_.pop_front();
  release(p.button);
  // A press that leaves the link free (or opens a modal window) lets the next one follow.
  post();
  carrying_ = p.window;
  p.again();
  carrying_ = nullptr;
}

bool KeptPresses::carry(const QWidget* window) {
  if (!carrying_ || carrying_ != window) return false;
  carrying_ = nullptr;
  return true;
}

}  // namespace meter
