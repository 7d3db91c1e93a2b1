#pragma once
// The harmonics window; opened modeless from the main window.
#include <QWidget>

#include "widgets/one_window.h"

namespace meter {

class frm_xb : public QWidget, public OneWindow<frm_xb> {
  Q_OBJECT
 protected:
  void closeEvent(QCloseEvent* ev) override;

 private:
  friend class OneWindow<frm_xb>;
  frm_xb();
};

}  // namespace meter
