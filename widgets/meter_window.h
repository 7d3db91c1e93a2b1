#pragma once
// The base of every window that talks to the meter: its copies of the transaction routines
// (the one link with this window's profile), its operations, and what a close does while a
// routine of the window runs. A window is never unloaded under a routine of its own.
#include <QWidget>
#include <functional>

#include "core/model.h"
#include "link/link.h"

class QAbstractButton;
class QEventLoop;

namespace meter {

// What one window's transaction routines differ in.
struct RoutineProfile {
  int interval_ms = 1000;           // `Timer1`: the reply time-out
  bool set_ignores_errors = false;  // a write's port or socket error ends as a reply that never came
};

class MeterWindow : public QWidget {
  Q_OBJECT
 public:
  // A close that arrives while a routine of the window runs is refused, or it abandons the
  // wait and the window closes once the routine has returned.
  enum class BusyClose { refuse, abort_wait };

  MeterWindow(const Model& model, const RoutineProfile& routines, Qt::WindowFlags flags,
              QWidget* parent = nullptr);

  const Model& model() const { return model_; }

  // `TX`, `TX2`, `TX_set`, `lock_set` of this window (see MeterLink for their results).
  Profile profile() const;
  TxResult TX(int32_t addr, uint8_t tp, int cnt);
  SetResult TX2(int slave, int32_t start, int cnt);
  virtual SetResult TX_set(int16_t kind, uint8_t hi, uint8_t lo, double v);
  SetResult lock_set(int64_t pg);
  // A request the window built itself, in up to `attempts` attempts (MeterLink::transact).
  SetResult transact(const QByteArray& request, int attempts);
  // The link's set-up from the connection panel, as it is now.
  static LinkSetup link_setup();

  // The serial port across the transactions of an operation (see MeterLink): held, opened
  // afresh and held (an error description, or empty), and this window as the port keeper.
  static void set_hold_port(bool hold);
  static QString open_held_port();
  void become_port_keeper();
  static void set_up_kept_port();
  static void close_kept_port();

  // A transaction or an operation of any window is under way.
  static bool link_busy();
  // Runs body as one operation of this window: the patrol tick, the keep-alive and the other
  // windows are kept off the link meanwhile. Refused (body not run, false) while the link is busy.
  // It is a run of the window, started by one of its run buttons (see take_press).
  bool run_operation(const std::function<void()>& body);
  // As run_operation, for an operation that is no run (a recording write).
  bool run_command(const std::function<void()>& body);
  // The patrol tick and the keep-alive: body as an operation of this window, skipped while the
  // link is busy or a kept press could be carried out (the press goes first).
  bool run_background(const std::function<void()>& body);
  // A press of a button that starts a transaction: true to go on now. While a patrol tick, the
  // keep-alive or an operation holds the link, or earlier presses wait, the press is kept and
  // `again` carried out once the link is free; carried out, it goes on. A press of one of the
  // window's run buttons (`run_button`) during the window's own run is turned away, a second
  // run inside the first; once that run has been stopped (run_stopped), or during any other
  // operation of the window, it is kept like any other.
  bool take_press(QAbstractButton* button, std::function<void()> again, bool run_button);
  // A press that starts no transaction (a modeless window's opening): true to go on now, unless
  // presses made before it are kept; then it is kept behind them, so it follows them in the
  // order made.
  bool take_turn(QAbstractButton* button, std::function<void()> again);
  bool routine_running() const { return routines_ > 0; }
  // The window is going: a routine touches it no more once its wait has returned.
  bool closing() const { return closing_; }

  void show_modeless();
  // Returns when the window has been unloaded or hidden.
  void show_modal();

 protected:
  virtual BusyClose busy_close() const { return BusyClose::refuse; }
  // Asked when no routine of the window runs; false keeps the window loaded.
  virtual bool may_close() { return true; }
  // Marks the window as going and ends the wait of its routine at once.
  void abandon();
  // The user stopped the window's run: its run button starts a new one once this has returned.
  void run_stopped() { run_stopped_ = true; }

  void closeEvent(QCloseEvent* ev) override;
  void hideEvent(QHideEvent* ev) override;

 private:
  class Routine;
  enum class Kind { run, command, background };  // of the window's operation
  SetResult settle(SetResult r) const;
  bool run_as(Kind kind, const std::function<void()>& body);
  // This window's own run is under way and the user has not stopped it.
  bool own_run() const;
  void close_after_routine();

  const Model& model_;
  const RoutineProfile routines_profile_;
  int routines_ = 0;
  Kind kind_ = Kind::run;     // of the operation under way, while the window holds the link
  bool run_stopped_ = false;  // the user has stopped the run under way
  bool closing_ = false;
  bool close_pending_ = false;
  QEventLoop* modal_loop_ = nullptr;
};

}  // namespace meter
