// Load step of the main window: font check, port list, settings workbook, caption, chart.
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include "main/frm_main.h"
#include "core/globals.h"
#include "main/para_book.h"
#include "main/ports.h"
#include "widgets/dialogs/msg_seam.h"
#include "widgets/grid/f1book.h"

namespace meter {

bool frm_main::gbl_GetFontRes() {
  // Qt takes a large system font as a device pixel ratio; the product is the system's dpi.
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen && screen->logicalDotsPerInch() * screen->devicePixelRatio() > 96.5;
}

void frm_main::Form_Load() {
  if (gbl_GetFontRes()) msg_ok(this, QStringLiteral("请将显示设置为小字体(96dpi)!,避免显示不正确！"));
  GetAllPort(Combo1[1]);
  const QString path = para::read_path();
  // A file that cannot be read counts as none: its design cells would give slave address 0.
  if (!path.isEmpty() && F1Book1[2]->ReadBook(path))
    take_para_values();
  else
    take_defaults();
  if (const auto n = port_number(Combo1[1]->currentText())) MeterLink::instance().com_set[1] = *n;
  setWindowTitle(yb_title);
  chart_init();
  log_row = 1;
}

void frm_main::take_para_values() {
  const para::Values v = para::read_values(F1Book1[2]->book());
  auto& com_set = MeterLink::instance().com_set;
  com_set = v.com_set;
  Combo1[0]->setEditText(QString::number(com_set[0]));
  if (com_set[1] < 0) com_set[1] = 0;
  select_item(1, com_set[1]);
  if (com_set[2] == 0) com_set[2] = 9600;
  Combo1[2]->setEditText(QString::number(com_set[2]));
  xls_path = v.xls_path;
}

void frm_main::take_defaults() {
  for (int i = 0; i < 3; ++i) select_item(i, 0);
  yb_title.clear();
  xls_path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

}  // namespace meter
