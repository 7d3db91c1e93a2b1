// Unload step of the main window and the end of the run.
#include <QTimer>

#include "main/frm_main.h"
#include "core/globals.h"
#include "main/para_book.h"
#include "widgets/grid/f1book.h"
#include "widgets/loaded_windows.h"

namespace meter {

void frm_main::Form_QueryUnload() {
  if (unloading()) return;
  abandon();
  Timer2->stop();
  if (Timer3) Timer3->stop();

  F1Book* book = F1Book1[2];
  const auto& com_set = MeterLink::instance().com_set;
  book->setSheetCellText(1, para::row_title, 1, yb_title);
  book->setSheetCellText(1, para::row_com_set, 1, QString::number(com_set[0]));
  book->setSheetCellText(1, para::row_com_set + 1, 1, QString::number(port_position()));
  book->setSheetCellText(1, para::row_com_set + 2, 1, QString::number(com_set[2]));
  book->setSheetCellText(1, para::row_xls_path, 1, xls_path);
  para::write(book->book());  // a failure is not reported; this run's settings are lost

  close_socket();
  Shutdown(false);
}

void frm_main::Shutdown(bool force) {
  const QList<QWidget*> windows = loaded_windows();
  for (int i = int(windows.size()) - 1; i >= 0; --i) {
    // The main window is in its own unload step: it stays, and the unloading ends there.
    if (windows[i] != this && is_loaded(windows[i])) windows[i]->close();
    if (!force && int(loaded_windows().size()) > i) return;
  }
  if (force) emit run_ended();
}

void frm_main::end_program() {
  if (unloading()) return;
  Form_QueryUnload();
  emit run_ended();
}

}  // namespace meter
