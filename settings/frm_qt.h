#pragma once
// The meter settings window; shown modal from the main window.
#include <QDialog>

namespace meter {

class frm_qt : public QDialog {
  Q_OBJECT
 public:
  static frm_qt& get();      // the program's one window; loads it when not loaded
  static frm_qt* loaded();   // the window when it is loaded, else null

 protected:
  void closeEvent(QCloseEvent* ev) override;

 private:
  frm_qt();
};

}  // namespace meter
