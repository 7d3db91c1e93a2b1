// "保存为Excel" (`xb_xls`) and "退出".
#include <QDateTime>
#include <QFileInfo>

#include "core/format.h"
#include "core/globals.h"
#include "harmonics/frm_xb.h"
#include "widgets/dialogs/msg_seam.h"
#include "widgets/grid/f1book.h"

namespace meter {

// A cancelled dialog or a failed save ends the export without a message; the export folder
// follows only a save that was reported.
void frm_xb::Command3_Click() {
  const std::optional<QString> path = msg().save_file(this, xls_save_request(QStringLiteral("谐波数据")));
  if (!path || !F1Book1->WriteBook(*path, ft_xls)) return;
  msg_ok(this, QStringLiteral("导出谐波数据成功！"));
  xls_path = QFileInfo(*path).absolutePath();
}

void frm_xb::Command2_Click() { close(); }

}  // namespace meter
