// The record window's buttons: fetch, export and return; the recording commands.
#include <QDateTime>
#include <QFileInfo>
#include <QPushButton>

#include "core/format.h"
#include "core/globals.h"
#include "records/frm_data.h"
#include "widgets/dialogs/msg_seam.h"
#include "widgets/grid/f1book.h"

namespace meter {

namespace {

constexpr int kRecCtl = 92;  // `rec_ctl`: 0 stops, 1 starts, 2 clears the recording

}  // namespace

void frm_data::Command1_Click(int index) {
  switch (index) {
    case 0:
      fetch_button();
      break;
    case 2:
      rec_xls();
      break;
    case 3:
      close();
      break;
    default:
      break;
  }
}

void frm_data::rec_xls() {
  const std::optional<QString> path = msg().save_file(this, xls_save_request(QStringLiteral("记录")));
  if (closing()) return;
  if (!path) return export_failed(save_cancelled);
  if (path->isEmpty()) return;
  if (const IoResult written = F1Book1->WriteBook(*path, ft_xls); !written) return export_failed(written.error);
  xls_path = QFileInfo(*path).absolutePath();
  msg_ok(this, QStringLiteral("导出记录成功！"));
}

// A cancelled dialog or a workbook that cannot be written: silent, or where the model says, the
// port closed (a fetch under way opens it again for its next request) and the description shown.
void frm_data::export_failed(const QString& description) {
  if (!info().export_errors_shown) return;
  hold_port(false);
  msg_ok(this, description);
}

// The write is an operation of its own, kept like any press while the link is busy; its box
// opens inside it, so no kept press runs under the box. It is no run: the fetch pressed
// meanwhile follows it. During this window's own fetch it is not sent, and the box says so
// rather than that the meter refused it.
void frm_data::Command3_Click(int index) {
  const QString caption = Command3[index]->text();
  if (fetching_) {
    msg_ok(this, caption + QStringLiteral(",未发送！"));
    return;
  }
  if (!take_press(Command3[index], [this, index] { Command3_Click(index); }, false)) return;
  run_command([&] {
    const SetResult written = TX_set(1, 0, kRecCtl, index);
    if (!written && !closing()) msg_ok(this, fail_text(caption + QStringLiteral(",失败！"), written));
  });
}

}  // namespace meter
