#pragma once
// Presses that would start a transaction while a patrol tick, the keep-alive or another
// window's operation holds the link. Each is kept, one a window, its button disabled, and
// carried out in the order made from the event loop once the link is free: never inside a
// reply wait, and before the next patrol tick, which gives way while one is kept.
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>

class QAbstractButton;
class QWidget;

namespace meter {

class KeptPresses : public QObject {
  Q_OBJECT
 public:
  static KeptPresses& instance();

  // Keeps `again` for the window, in place of a press it kept before (whose button comes back).
  void keep(QWidget* window, QAbstractButton* button, std::function<void()> again);
  // The window's kept press is dropped (the window goes), or only one on `button` (it went off).
  void drop(const QWidget* window, const QAbstractButton* button = nullptr);
  bool pending() const { return !presses_.empty(); }
  // True once for the press now being carried out, when it asks again whether it may go on:
  // the link is free for it, and it is not kept behind the presses that wait after it.
  bool carry(const QWidget* window);

 private:
  explicit KeptPresses(QObject* parent);
  void post();
  void dispatch();

  struct Press {
    QPointer<QWidget> window;
    QPointer<QAbstractButton> button;
    std::function<void()> again;
  };
  std::deque<Press> presses_;
  bool posted_ = false;
  const QWidget* carrying_ = nullptr;  // the window of the press being carried out, until it asks
};

}  // namespace meter
