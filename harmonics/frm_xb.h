#pragma once
// The harmonics window; opened modeless from the main window.
#include <QWidget>

namespace meter {

class frm_xb : public QWidget {
  Q_OBJECT
 public:
  static frm_xb& get();      // the program's one window; loads it when not loaded
  static frm_xb* loaded();   // the window when it is loaded, else null

 protected:
  void closeEvent(QCloseEvent* ev) override;

 private:
  frm_xb();
};

}  // namespace meter
