#pragma once
// The program's one instance of a window class W, loaded on demand:
//   class frm_x : public QWidget, public OneWindow<frm_x> { friend class OneWindow<frm_x>; ... };
// W keeps its constructor private; a W with its own Form_Load() gets it called once the new
// window is the loaded one.
#include <QPointer>

namespace meter {

template <class W>
class OneWindow {
 public:
  // The program's one window; loads it when not loaded.
  static W& get() {
    if (!slot_) {
      slot_ = new W;
      slot_->Form_Load();
    }
    return *slot_;
  }
  // The window when it is loaded, else null.
  static W* loaded() { return slot_; }

 protected:
  // Unloaded: the next get() loads a fresh window while this one is being deleted.
  static void unload_slot(const W* w) {
    if (slot_ == w) slot_ = nullptr;
  }
  void Form_Load() {}

 private:
  inline static QPointer<W> slot_;
};

}  // namespace meter
