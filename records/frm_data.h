#pragma once
// The data-record window; opened modeless from the main window.
#include <QWidget>

#include "widgets/one_window.h"

namespace meter {

class frm_data : public QWidget, public OneWindow<frm_data> {
  Q_OBJECT
 protected:
  void closeEvent(QCloseEvent* ev) override;

 private:
  friend class OneWindow<frm_data>;
  frm_data();
};

}  // namespace meter
