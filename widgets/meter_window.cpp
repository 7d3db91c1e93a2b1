/*
 * Passes each of a window's transaction routines to the one MeterLink with this window's profile,
 * and counts each call with a Routine guard. run_as holds the link for an operation's body and
 * refuses while the link is busy. Presses either go on at once or are kept in KeptPresses. A close
 * during a routine is refused, or it is deferred until the last routine has returned.
 */
#include "widgets/meter_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>

#include "widgets/kept_presses.h"
#include "widgets/loaded_windows.h"

namespace meter {

// Counts a routine of the window for as long as it runs; a close that waited for the last
// one to return happens then.
class MeterWindow::Routine {
 public:
  explicit Routine(MeterWindow& w) : w_(w) { ++w_.routines_; }
  // The close happens in the last guard's destructor, so the window is unloaded only once no
  // routine of it is still on the stack.
  ~Routine() {
    if (--w_.routines_ == 0 && w_.close_pending_) w_.close_after_routine();
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;

 private:
  MeterWindow& w_;
};

MeterWindow::MeterWindow(const Model& model, const RoutineProfile& routines, Qt::WindowFlags flags,
                         QWidget* parent)
    : QWidget(parent, flags), model_(model), routines_profile_(routines) {}

Profile MeterWindow::profile() const {
  // The profile carries a non-const pointer to this window, hence the cast inside a const method.
  return {routines_profile_.interval_ms, model_.check_all, const_cast<MeterWindow*>(this)};
}

TxResult MeterWindow::TX(int32_t addr, uint8_t tp, int cnt) {
  const Routine r(*this);
  return MeterLink::instance().TX(addr, tp, cnt, profile());
}

SetResult MeterWindow::TX2(int slave, int32_t start, int cnt) {
  const Routine r(*this);
  return MeterLink::instance().TX2(slave, start, cnt, profile());
}

SetResult MeterWindow::TX_set(int16_t kind, uint8_t hi, uint8_t lo, double v) {
  const Routine r(*this);
  return settle(MeterLink::instance().TX_set(kind, hi, lo, v, profile()));
}

SetResult MeterWindow::lock_set(int64_t pg) {
  const Routine r(*this);
  return settle(MeterLink::instance().lock_set(pg, profile()));
}

SetResult MeterWindow::transact(const QByteArray& request, int attempts) {
  const Routine r(*this);
  return MeterLink::instance().transact(request, attempts, profile());
}

LinkSetup MeterWindow::link_setup() { return MeterLink::instance().setup(); }

void MeterWindow::set_hold_port(bool hold) { MeterLink::instance().set_hold_port(hold); }

QString MeterWindow::open_held_port() { return MeterLink::instance().open_held_port(); }

void MeterWindow::become_port_keeper() { MeterLink::instance().set_port_keeper(this); }

void MeterWindow::set_up_kept_port() { MeterLink::instance().set_up_kept_port(); }

void MeterWindow::close_kept_port() { MeterLink::instance().close_kept_port(); }

SetResult MeterWindow::settle(SetResult r) const {
  // The result stays not ok, but with its error text cleared it reads as a reply that never came.
  if (!r.ok && routines_profile_.set_ignores_errors) r.error.clear();
  return r;
}

bool MeterWindow::link_busy() {
  const MeterLink& link = MeterLink::instance();
  return link.operation_running() || link.in_transaction();
}

bool MeterWindow::run_operation(const std::function<void()>& body) { return run_as(Kind::run, body); }

bool MeterWindow::run_command(const std::function<void()>& body) { return run_as(Kind::command, body); }

bool MeterWindow::run_background(const std::function<void()>& body) {
  // While a kept press could be carried out, the tick or keep-alive returns false, so the event
  // loop carries out the press first.
  if (KeptPresses::instance().pending()) return false;
  return run_as(Kind::background, body);
}

bool MeterWindow::run_as(Kind kind, const std::function<void()>& body) {
  if (link_busy()) return false;
  const Routine r(*this);  // outlives the operation: a waiting close comes after its end
  const Operation op(this);
  // When the Operation could not take the link, the body does not run, and the Routine guard ends
  // at once.
  if (!op) return false;
  kind_ = kind;
  run_stopped_ = false;
  body();
  return true;
}

bool MeterWindow::own_run() const {
  return MeterLink::instance().operation_owner() == this && kind_ == Kind::run && !run_stopped_;
}

bool MeterWindow::take_press(QAbstractButton* button, std::function<void()> again, bool run_button) {
  KeptPresses& kept = KeptPresses::instance();
  // The press being carried out goes on only if the link is still free. Otherwise it falls through
  // and is kept again behind the others.
  if (kept.carry(this) && !link_busy()) return true;
  if (!link_busy() && !kept.pending()) return true;
  // A closing window keeps no press. A run button pressed during the window's own unstopped run is
  // turned away, not queued.
  if (closing_ || (run_button && own_run())) return false;
  kept.keep(this, button, std::move(again));
  return false;
}

bool MeterWindow::take_turn(QAbstractButton* button, std::function<void()> again) {
  KeptPresses& kept = KeptPresses::instance();
  if (kept.carry(this) || !kept.pending()) return true;
  if (closing_) return false;
  kept.keep(this, button, std::move(again));
  return false;
}

void MeterWindow::abandon() {
  closing_ = true;
  if (routines_ > 0) MeterLink::instance().abort();
}

void MeterWindow::closeEvent(QCloseEvent* ev) {
  // The event is ignored by default, so every early return keeps the window open.
  ev->ignore();
  if (routines_ > 0) {
    if (busy_close() == BusyClose::abort_wait) {
      close_pending_ = true;
      abandon();
    }
    return;
  }
  if (!may_close()) return;
  KeptPresses::instance().drop(this);
  note_unloaded(this);
  ev->accept();
}

void MeterWindow::close_after_routine() {
  close_pending_ = false;
  // close() runs closeEvent again. If may_close refuses, closing_ is reset and routines may touch
  // the window again.
  if (!close()) closing_ = false;  // its unload step kept it
}

void MeterWindow::hideEvent(QHideEvent* ev) {
  QWidget::hideEvent(ev);
  // Hiding the window ends show_modal's loop.
  if (modal_loop_) modal_loop_->quit();
}

void MeterWindow::show_modeless() {
  show();
  raise();
  activateWindow();
}

void MeterWindow::show_modal() {
  const QPointer<MeterWindow> self(this);
  setWindowModality(Qt::ApplicationModal);
  show_modeless();
  QEventLoop loop;
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  modal_loop_ = &loop;
  if (isVisible()) loop.exec();
  // The window was destroyed during the loop, so its members must not be touched.
  if (!self) return;
  modal_loop_ = nullptr;
  setWindowModality(Qt::NonModal);
}

}  // namespace meter
