#pragma once
// The program's one instance of a window class W, loaded on demand:
//   class frm_x : public QWidget, public OneWindow<frm_x> { friend class OneWindow<frm_x>; ... };
// W keeps its constructors private; a W with its own Form_Load() gets it called once the new
// window is the loaded one. The window is unloaded when it leaves the loaded windows.
#include <QPointer>
#include <utility>

#include "widgets/loaded_windows.h"

namespace meter {

template <class W>
class OneWindow {
 public:
  // The program's one window; when none is loaded, loads one made with these arguments.
  template <class... Args>
  static W& get(Args&&... args) {
    return get_made([&] { return new W(std::forward<Args>(args)...); });
  }
  // As get(), with the window that make() returns (a W or a program's subclass of it).
  template <class Make>
  static W& get_made(Make&& make) {
    if (!loaded()) {
      slot_ = make();
      note_loaded(slot_);
      slot_->Form_Load();
    }
    return *slot_;
  }
  // The window when it is loaded, else null. An unloaded one may still be on its way out.
  static W* loaded() { return slot_ && is_loaded(slot_) ? slot_.data() : nullptr; }

 protected:
  void Form_Load() {}

 private:
  inline static QPointer<W> slot_;
};

}  // namespace meter
