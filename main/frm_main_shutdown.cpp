// Unload step of the main window and the end of the run.
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "main/frm_main.h"
#include "core/globals.h"
#include "main/para_book.h"
#include "widgets/grid/f1book.h"

namespace meter {

void frm_main::Form_QueryUnload() {
  if (unloading_) return;
  unloading_ = true;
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
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if (w != this && w->isVisible() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool))
      windows << w;
  }
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!*it) continue;
    (*it)->close();
    // A window that stays (its operation is still on the stack) ends the unloading here.
    if (!force && *it && (*it)->isVisible()) return;
  }
  if (force) emit run_ended();
}

void frm_main::end_program() {
  if (unloading_) return;
  MeterLink::instance().abort();
  Form_QueryUnload();
  emit run_ended();
}

}  // namespace meter
