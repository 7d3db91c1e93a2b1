// "召测数据": page word 80000000 hex, the page check, the harmonic block and the waveform block
// of the meter's page 0 into the grid and the charts, page word 40000000 hex on every end.
#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <optional>

#include "harmonics/frm_xb.h"
#include "harmonics/xb_format.h"
#include "link/page_check.h"
#include "widgets/chart/pego.h"
#include "widgets/dialogs/msg_seam.h"
#include "widgets/grid/f1book.h"

namespace meter {

namespace {

// Pending window messages, so the bar and the grid repaint between the steps.
void DoEvents() { QCoreApplication::processEvents(); }

// The serial port stays open from the first page word to the last, rather than being opened
// and set up again for each of the fetch's exchanges.
class PortHold {
 public:
  PortHold() { MeterWindow::set_hold_port(true); }
  ~PortHold() { MeterWindow::set_hold_port(false); }
  PortHold(const PortHold&) = delete;
  PortHold& operator=(const PortHold&) = delete;
};

}  // namespace

// One operation from the first page word to the last: the patrol tick, the keep-alive and the
// other windows stay off the link, so nothing writes page 0 under the fetch.
void frm_xb::Command1_Click() {
  if (!take_press(Command1, [this] { Command1_Click(); }, true)) return;
  run_operation([this] {
    const PortHold hold;
    fetch();
  });
}

void frm_xb::fetch() {
  tail_text_.clear();
  Command2->setEnabled(false);
  PBar1->setValue(0);
  PBar1->show();
  op_title = xb_text::op_title;
  DoEvents();
  bool done = lock_page();
  for (int sheet = 1; done && sheet <= int(xb().phases.size()); ++sheet) done = call_xb(sheet);
  if (done)
    fetch_done();
  else
    error_tail();
}

bool frm_xb::call_xb(int sheet) {
  return fetch_harmonics(sheet, VtChart1[1], true) && fetch_wave(sheet, VtChart1[0]);
}

bool frm_xb::lock_page() {
  const SetResult locked = lock_set(kPageBeforeXb);
  if (!locked) {
    msg_ok(this, fail_text(xb_text::page0_failed, locked));
    return false;
  }
  const PageRow& row = page_rows::harmonics;
  const PageCheck page = check_page(row, TX(0, row.type, row.count));
  if (page) return true;
  // A failed read-back is told after the bar has gone, a page out of place at once.
  if (page.read)
    msg_ok(this, page.message);
  else
    tail_text_ = page.message;
  return false;
}

void frm_xb::step_bar(int by) {
  PBar1->setValue(PBar1->value() + by);
  DoEvents();
}

void frm_xb::put(int sheet, const XbTexts& t, Pego* chart) {
  for (const CellWrite& c : t.cells) F1Book1->setSheetCellText(sheet, c.row, c.col, c.text);
  if (!chart) return;
  for (const XbPoint& p : t.points) chart->setPointValue(p.series, p.point, float(p.value));
}

bool frm_xb::fetch_harmonics(int sheet, Pego* bars, bool tell) {
  const XbRegs regs = xb_regs(xb(), sheet - 1);
  const XbProgress& bar = xb().progress;
  // A standard that could not be read is not shown as "IEC".
  if (const auto standard = xb_standard(TX(regs.standard.start, regs.standard.type, regs.standard.count)))
    F1Book1->setSheetCellText(sheet, standard->row, standard->col, standard->text);

  const TxResult values = TX(regs.values.start, regs.values.type, regs.values.count);
  const auto value_cells = xb_values(values);
  if (!value_cells) {
    if (tell) tail_text_ = fail_text(xb_text::harm_failed, values);
    return false;
  }
  for (const CellWrite& c : *value_cells) F1Book1->setSheetCellText(sheet, c.row, c.col, c.text);
  step_bar(bar.values);

  const TxResult volt = TX(regs.volt.start, regs.volt.type, regs.volt.count);
  step_bar(bar.volt);
  const TxResult curr = TX(regs.curr.start, regs.curr.type, regs.curr.count);
  step_bar(bar.curr);
  const auto harmonics = xb_harmonics(volt, curr);
  if (!harmonics) {
    if (tell) msg_ok(this, fail_text(xb_text::harm_failed, volt.ok ? curr : volt));
    return false;
  }
  put(sheet, *harmonics, bars);
  return true;
}

bool frm_xb::fetch_wave(int sheet, Pego* wave) {
  const int phase = sheet - 1;
  const XbRegs regs = xb_regs(xb(), phase);
  op_title = xb_text::wave_title;
  const TxResult coefs = TX(regs.coefs.start, regs.coefs.type, regs.coefs.count);
  if (coefs.upper() < 1) msg_ok(this, fail_text(xb_text::coef_failed, coefs));
  const TxResult zeros = TX(regs.zeros.start, regs.zeros.type, regs.zeros.count);
  if (zeros.upper() < 1) msg_ok(this, fail_text(xb_text::zero_failed, zeros));
  const WaveScale scale = wave_scale(coefs, zeros);

  for (int c = 0; c < 2; ++c) {
    for (int b = 0; b < xb_blocks(xb()); ++b) {
      step_bar(xb().progress.block);
      const XbRead read = xb_sample_read(xb(), phase, c, b);
      std::optional<XbTexts> samples;
      while (!samples) {
        const TxResult r = TX(read.start, read.type, read.count);
        samples = xb_samples(xb(), scale, c, b, r);
        if (!samples && !msg().retry_cancel(this, fail_text(xb_text::block_failed, r), xb_text::block_title))
          return false;
      }
      put(sheet, *samples, wave);
    }
  }
  return true;
}

void frm_xb::fetch_done() {
  DoEvents();
  re_chart();
  PBar1->setValue(100);
  DoEvents();
  lock_set(kPageAfterXb);
  msg_ok(this, op_title + xb_text::done);
  PBar1->hide();
  Command2->setEnabled(true);
}

void frm_xb::error_tail() {
  PBar1->hide();
  if (!tail_text_.isEmpty()) msg_ok(this, tail_text_);
  lock_set(kPageAfterXb);
  Command2->setEnabled(true);
}

}  // namespace meter
