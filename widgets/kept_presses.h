#pragma once
// Presses that would start a transaction while a patrol tick, the keep-alive or another
// operation holds the link. Each is kept, its button disabled, and carried out once, in the
// order made, from the event loop once the link is free: never inside a reply wait, and before
// the next patrol tick, which gives way while one waits. A press of a window whose earlier press
// has not returned (it opened a modal window) waits for it; those of other windows go on. A press
// whose button its window has disabled by then (set_enabled) is dropped: the button shows why.
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;

namespace meter {

class KeptPresses : public QObject {
  Q_OBJECT
 public:
  static KeptPresses& instance();

  // Keeps `again` for the window, behind every press kept before.
  void keep(QWidget* window, QAbstractButton* button, std::function<void()> again);
  // The window's kept presses are dropped (the window goes), or only those on `button` (it went off).
  void drop(const QWidget* window, const QAbstractButton* button = nullptr);
  // The state its window gives `button`: now, or, while a press of it is kept, when the last
  // one leaves (runs or is dropped).
  void set_enabled(QAbstractButton* button, bool enabled);
  // A kept press could be carried out now.
  bool pending() const;
  // True once for the press now being carried out, when it asks again whether it may go on:
  // the link is free for it, and it is not kept behind the presses that wait after it.
  bool carry(const QWidget* window);

 private:
  struct Press {
    QPointer<QWidget> window;
    QPointer<QAbstractButton> button;
    std::function<void()> again;
    bool enabled;  // the state its window gives the button, which it gets when the press leaves
  };

  explicit KeptPresses(QObject* parent);
  bool ready(const Press& p) const;
  void release(const Press& p);
  void post();
  void dispatch();

  std::deque<Press> presses_;
  bool posted_ = false;
  const QWidget* carrying_ = nullptr;  // the window of the press being carried out, until it asks
  std::vector<const QWidget*> running_;  // the windows whose carried presses have not returned
};

}  // namespace meter
