// The record fetch: the fetch/stop button, and `jl_call` from page 1 to the last record.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "core/program_folder.h"
#include "link/page_check.h"
#include "records/frm_data.h"
#include "records/rec_decode.h"
#include "records/rec_fetch_texts.h"
#include "widgets/curt_button.h"
#include "widgets/dialogs/msg_seam.h"
#include "widgets/grid/f1book.h"

namespace meter {

namespace {

// One fetch's steps; it reports through the window and ends at one of the two ends.
class Fetch {
 public:
  explicit Fetch(frm_data& w) : w_(w), m_(w.rec()), slave_(w.link_setup().slave) {
    t0_.start();
  }

  bool run();

 private:
  // Selects page n and checks what it presents; nothing when the fetch ends there.
  std::optional<PageInfo> page(int32_t n, const QString& lock_failed);
  std::optional<QByteArray> read_block(const RecRequest& q);  // the block's reply
  void write(const RecRecord& record);
  int32_t last_row() const { return rec_first_row(m_, r_) + m_.rows - 1; }
  bool success();
  bool failure(const QString& box = QString());

  frm_data& w_;
  const RecModel& m_;
  const int slave_;  // taken at the start: later changes in the main window do not reach it
  QElapsedTimer t0_;
  int32_t n_ = 0;
  int32_t r_ = 0;
};

bool Fetch::run() {
  w_.ProgressBar2->show();
  const std::optional<PageInfo> info = page(1, rec_text::page1_failed);
  if (!info) return false;
  // A negative count would visit no page and pass for a fetch of that many records.
  if (info->n < 0) return failure(page_text::info_failed);
  n_ = info->n;
  const int32_t len = info->len;

  const LinkSetup link = w_.link_setup();
  const auto estimate = rec_estimate(m_, n_, len, link.port, link.baud, link.mode == LinkMode::serial);
  if (estimate && estimate->ask && !msg().ok_cancel(&w_, estimate->question(), QString())) {
    w_.Command1[0]->setText(rec_text::fetch);
    return failure();
  }
  // A range of 0 to 0 would turn the bar into a busy animation for a fetch of no records.
  w_.ProgressBar2->setRange(0, std::max(n_, 1));
  w_.ProgressBar2->setValue(0);

  const RecLayout& layout = rec_layout(m_, len);
  const int32_t pages = rec_pages(m_, n_, len);
  for (int32_t n = 1; n <= pages; ++n) {
    if (w_.closing()) return failure();  // closed while a box was open
    if (!page(n, rec_text::page_failed)) return false;
    for (int b = 0; b < rec_requests(layout); ++b) {
      if (!w_.run_flag || w_.closing()) return failure();
      const std::optional<QByteArray> reply = read_block(rec_request(layout, b));
      if (!reply) return failure();
      for (int j = 0; j < layout.per_request; ++j) {
        if (r_ == n_) return success();
        ++r_;
        w_.ProgressBar2->setValue(r_);
        if (const std::optional<RecRecord> record = rec_decode(m_, layout, *reply, j)) write(*record);
      }
      w_.F1Book1->SelectCell(last_row(), 1);
      w_.F1Book1->ShowSelectedCell();
    }
  }
  return success();
}

std::optional<PageInfo> Fetch::page(int32_t n, const QString& lock_failed) {
  const SetResult locked = w_.lock_set(n);
  if (!locked) {
    failure(fail_text(lock_failed, locked));
    return std::nullopt;
  }
  const PageRow& row = page_rows::records;
  const TxResult got = w_.TX(0, row.type, row.count);
  if (const PageCheck checked = check_page(row, got, n); !checked) {
    failure(checked.message);
    return std::nullopt;
  }
  return page_info(got);
}

// Retry reads the block again as often as the user asks.
std::optional<QByteArray> Fetch::read_block(const RecRequest& q) {
  for (;;) {
    const SetResult got = w_.TX2(slave_, q.start, q.count);
    if (got) return got.reply;
    if (w_.closing()) return std::nullopt;
    if (!msg().retry_cancel(&w_, fail_text(rec_text::block_failed, got), rec_text::block_title)) return std::nullopt;
    if (w_.closing()) return std::nullopt;
  }
}

void Fetch::write(const RecRecord& record) {
  const int32_t first = rec_first_row(m_, r_);
  for (const CellWrite& c : record.cells) w_.F1Book1->setCellText(first + c.row, c.col, c.text);
}

// re_chart rebuilds the chart from the new rows; a rebuild from the old ones before it would
// show nothing new and, with tens of thousands of points, hold the window for nothing.
bool Fetch::success() {
  if (r_ > 0) w_.F1Book1->setRowCount(last_row());
  w_.re_chart();
  w_.ProgressBar2->hide();
  QCoreApplication::processEvents();
  w_.Command1[0]->setText(rec_text::fetch);
  if (!w_.closing()) msg_ok(&w_, rec_done_text(n_, double(t0_.nsecsElapsed()) / 1e9));
  return true;
}

// A failed transaction's error description is part of the box's text, so the end adds none.
bool Fetch::failure(const QString& box) {
  if (!box.isEmpty() && !w_.closing()) msg_ok(&w_, box);
  w_.ProgressBar2->hide();
  QCoreApplication::processEvents();
  w_.Command1[0]->setText(rec_text::fetch);
  return false;
}

}  // namespace

bool frm_data::jl_call() {
  op_title = rec_text::op_title;
  return Fetch(*this).run();
}

void frm_data::fetch_button() {
  if (Command1[0]->text() != rec_text::fetch) {
    Command1[0]->setText(rec_text::fetch);
    ProgressBar2->hide();
    run_flag = false;
    run_stopped();
    Command2->setEnabled(true);
    return;
  }
  // While the link is busy the press is kept, a press after "停止" until the stopped fetch has
  // returned: a second fetch inside the first would interleave their pages.
  if (!take_press(Command1[0], [this] { fetch_button(); }, true)) return;
  Command2->setEnabled(false);
  Command1[0]->setText(rec_text::stop);
  const IoResult loaded = F1Book1->ReadBook(QDir(program_folder()).filePath(QStringLiteral("data.vts")));
  // The press ends with "停止" showing either way: the next press takes the stop branch.
  if (!loaded) {
    if (info().template_box) msg_ok(this, loaded.error);
    return;
  }
  run_flag = true;
  // The serial port stays open from the first request to the last box: opening and closing it
  // around each of up to thousands of block reads costs a good part of a block's wire time.
  run_operation([this] {
    fetching_ = true;
    hold_port(true);
    jl_call();
    hold_port(false);
    fetching_ = false;
  });
  if (!closing()) Command2->setEnabled(true);
}

void frm_data::hold_port(bool hold) {
  if (hold == holds_port_) return;
  holds_port_ = hold;
  set_hold_port(hold);
}

}  // namespace meter
