#pragma once
// The data-record window; opened modeless from the main window.
#include <QWidget>

namespace meter {

class frm_data : public QWidget {
  Q_OBJECT
 public:
  static frm_data& get();      // the program's one window; loads it when not loaded
  static frm_data* loaded();   // the window when it is loaded, else null

 protected:
  void closeEvent(QCloseEvent* ev) override;

 private:
  frm_data();
};

}  // namespace meter
