#pragma once
// The meter settings window; shown modal from the main window.
#include <QDialog>

#include "widgets/one_window.h"

namespace meter {

class frm_qt : public QDialog, public OneWindow<frm_qt> {
  Q_OBJECT
 protected:
  void closeEvent(QCloseEvent* ev) override;

 private:
  friend class OneWindow<frm_qt>;
  frm_qt();
};

}  // namespace meter
