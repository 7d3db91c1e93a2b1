// The buttons of the main window: single reading and patrol with the page check, the log export,
// the other windows, clearing the log and the exit.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "harmonics/frm_xb.h"
#include "core/format.h"
#include "main/frm_main.h"
#include "link/page_check.h"
#include "core/globals.h"
#include "records/frm_data.h"
#include "settings/frm_qt.h"
#include "widgets/curt_button.h"
#include "widgets/dialogs/msg_seam.h"
#include "widgets/grid/f1book.h"
#include "widgets/kept_presses.h"

namespace meter {

namespace {

const QString kRead = QStringLiteral("召测数据");
const QString kStop = QStringLiteral("停止");
constexpr double kMaxDelay = 65;  // seconds; the timer takes at most 65535 ms
// Locked and unlocked through KeptPresses: a kept one takes the state when its press leaves.
constexpr int kPatrolLocked[] = {1, 4, 2, 3, 5};

}  // namespace

void frm_main::wire_commands() {
  for (int i = 0; i < int(Command1.size()); ++i)
    connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
  connect(CurtButton2, &CurtButton::Click, this, &frm_main::CurtButton2_Click);
  if (info().hold_port) become_port_keeper();
}

bool frm_main::patrol_on() const { return Command1[0]->text() == kStop; }

void frm_main::set_up_port() {
  if (info().hold_port) set_up_kept_port();
}

void frm_main::close_port() {
  if (info().hold_port) close_kept_port();
}

void frm_main::Command1_Click(int index) {
  switch (index) {
    case 0:
      if (patrol_on())
        patrol_stop();
      else if (!take_press(Command1[0], [this] { Command1_Click(0); }, true))
        break;
      else if (Check1->isChecked())
        patrol_start();
      else
        single_reading();
      break;
    case 1:
      log_xls();
      break;
    case 3:
      if (!window_taken(3)) break;
      close_port();
      open_window(frm_data::get(model()));
      break;
    case 5:
      if (!window_taken(5)) break;
      close_port();
      open_window(frm_xb::load(model()));
      break;
    case 4:
      end_program();
      break;
    case 10:
      clear_log();
      break;
    default:
      break;
  }
}

void frm_main::clear_log() {
  // With `log_row` advanced before the blocks, a clear in their waits would let them write row 1,
  // over the header.
  if (reading_ && reading_order.defer_clear) {
    clear_due_ = true;
    return;
  }
  F1Book& log = *F1Book1[1];
  for (int sheet = 1; sheet <= log.SheetCount(); ++sheet) log.ClearSheetCells(sheet, 2, 1, 65536, 27);
  log_row = 1;
}

bool frm_main::page_check() {
  const SetResult locked = lock_set(0);
  if (!locked) {
    if (!closing()) msg_ok(this, fail_text(QStringLiteral("锁定0页数据失败！"), locked));
    return false;
  }
  const PageRow& row = page_rows::main;
  const TxResult r = TX(0, row.type, row.count);
  if (closing()) return false;
  const PageCheck page = check_page(row, r);
  if (!page) msg_ok(this, page.message);
  return bool(page);
}

// The page check and the reading are one operation.
void frm_main::single_reading() {
  run_operation([this] {
    if (page_check()) {
      set_up_port();
      pt_call();
    }
    close_port();
  });
}

void frm_main::patrol_start() {
  const double d = lead_num(Text3->text());
  if (d > kMaxDelay || d < 0) {
    msg_ok(this, QStringLiteral("延时时间最大1分钟！"));
    return;
  }
  run_operation([this, d] {
    Timer2->setInterval(round32(d * 1000 + 1).value_or(1));
    Check1->setEnabled(false);
    Command1[0]->setText(kStop);
    for (int i : kPatrolLocked) KeptPresses::instance().set_enabled(Command1[i], false);
    const bool passed = page_check();
    if (passed)
      set_up_port();  // korvin: the first tick opens the port so set up
    else
      close_port();
    // "停止" or "退出" during the check leaves the patrol off.
    if (passed && patrol_on() && !closing()) Timer2->start();
  });
}

void frm_main::patrol_stop() {
  run_stopped();
  Timer2->stop();
  Command1[0]->setText(kRead);
  for (int i : kPatrolLocked) KeptPresses::instance().set_enabled(Command1[i], true);
  Check1->setEnabled(true);
  close_port();
}

void frm_main::log_xls() {
  const std::optional<QString> path = msg().save_file(this, xls_save_request(QStringLiteral("数据")));
  if (!path || closing()) {
    close_port();
    return;
  }
  const IoResult written = F1Book1[1]->WriteBook(*path, ft_xls);
  if (!written) {
    close_port();
    msg_ok(this, written.error);
    return;
  }
  msg_ok(this, QStringLiteral("导出常规数据成功！"));
}

// Kept while the link is busy: the modal window's loop would hold that wait on the stack under
// every run of its own.
void frm_main::CurtButton2_Click() {
  if (!model().qt || !take_press(CurtButton2, [this] { CurtButton2_Click(); }, false)) return;
  close_port();
  frm_qt::load(model()).show_modal();
}

// A modal window's loop on top of a reading's wait would leave its own fetch blocked behind the
// reading's operation, so the press is kept until the reading has returned. A modeless window
// opens at once, unless presses made before it wait: it follows them.
bool frm_main::window_taken(int index) {
  QAbstractButton* button = Command1[size_t(index)];
  auto again = [this, index] { Command1_Click(index); };
  return info().windows_modal ? take_press(button, again, false) : take_turn(button, again);
}

void frm_main::open_window(MeterWindow& w) {
  if (info().windows_modal)
    w.show_modal();
  else
    w.show_modeless();
}

}  // namespace meter
