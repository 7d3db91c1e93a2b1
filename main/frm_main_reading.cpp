// Live reading of the main window: the live block into the readings grid, a row of the reading
// log and a point of the trend chart; the chart's curve switches, point count, "刷新" and pointer.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "main/frm_main.h"
#include "main/frm_press.h"
#include "main/pt_block.h"
#include "widgets/chart/pego.h"
#include "widgets/dialogs/msg_seam.h"
#include "widgets/grid/f1book.h"

namespace meter {

namespace {

constexpr int32_t kLogLast = 65536;  // from here on every reading overwrites the last row
constexpr int kMaxPoints = 6000;
constexpr int kRebuild = 0, kUnzoom = 19;

}  // namespace

void frm_main::wire_reading() {
  frm_press::set_taskbar(model_.press_taskbar);
  connect(Timer2, &QTimer::timeout, this, &frm_main::Timer2_Timer);
  for (int i = 0; i < int(Check2.size()); ++i)
    connect(Check2[i], &QCheckBox::clicked, this, [this, i] { Check2_Click(i); });
  connect(Text1, &QLineEdit::textChanged, this, &frm_main::Text1_Change);
  connect(Command4, &QPushButton::clicked, this, &frm_main::Command4_Click);
  if (model_.chart_pointer) connect(Pego1, &Pego::MouseMove, this, &frm_main::Pego1_MouseMove);
}

bool frm_main::link_busy() const {
  const MeterLink& link = MeterLink::instance();
  return link.operation_running() || link.in_transaction();
}

void frm_main::pt_call() {
  op_title = QStringLiteral("召测静态参数:");
  frm_press::get().show_status(op_title + QStringLiteral("进行中，请等待!"));
  const LiveLayout& layout = pt_layout_single();
  const TxResult r = TX(layout.first_register, tp_float, layout.registers);
  if (unloading_) return;  // "退出" during the wait: the windows are going
  if (r.upper() < 1) {
    frm_press::get().show_result(op_title + QStringLiteral("失败!"));
    return;
  }
  frm_press::get().show_result(op_title + QStringLiteral("成功!"));
  show_reading(r.v, QDateTime::currentDateTime());
}

// One clock reading gives the chart label and the log stamp alike.
void frm_main::show_reading(const std::vector<double>& values, const QDateTime& now) {
  const LiveLayout& layout = pt_layout_single();
  const LiveTexts t = pt_texts(layout, values);
  F1Book& grid = *F1Book1[0];
  for (size_t k = 0; k < t.cells.size(); ++k)
    grid.setCellText(layout.cells[k].row, layout.cells[k].col, t.cells[k]);

  // The chart takes the values as displayed; a text that is no number enters as 0.
  Pego1->append_label(fmt_date(now, QStringLiteral("hh:mm:ss")));
  Pego1->append_point({t.u, t.i});
  Pego1->ChartAction(kRebuild);

  if (log_row < kLogLast) ++log_row;
  F1Book& log = *F1Book1[1];
  log.setCellText(log_row, 1, fmt_date(now, QStringLiteral("MM-DD HH:mm:ss")));
  for (size_t k = 0; k < t.log.size(); ++k) log.setCellText(log_row, int32_t(k) + 2, t.log[k]);
  log.SelectCell(log_row, 1);
  log.ShowSelectedCell();
}

void frm_main::Timer2_Timer() {
  // A tick that falls due while the link is busy is dropped, so ticks never pile up.
  if (link_busy()) return;
  Operation op(this);
  if (!op) return;
  hold_port();
  pt_call();
}

void frm_main::Check2_Click(int index) {
  Pego1->setShownSeries(-1, 0);
  int count = 0;
  for (int i = 0; i < int(Check2.size()); ++i)
    if (Check2[i]->isChecked()) Pego1->setShownSeries(count++, i);
  if (count == 0) {
    Pego1->setShownSeries(0, index);
    Check2[index]->setChecked(true);
    msg_ok(this, QStringLiteral("至少应选择一条曲线！"));
  }
  Pego1->RedrawChart();
}

// One more than the box says. Below 1 it is still one point: 0 would make the chart show all.
int frm_main::visible_points() const {
  const double n = lead_num(Text1->text()) + 1;
  return int(std::clamp(n, 1.0, double(kMaxPoints + 1)));
}

void frm_main::Text1_Change() {
  if (lead_num(Text1->text()) <= kMaxPoints) {
    Pego1->setVisiblePoints(visible_points());
    Pego1->RedrawChart();
    return;
  }
  msg_ok(this, QStringLiteral("注意：最多6000点"));
  Text1->setText(QStringLiteral("6000"));  // comes back here
}

void frm_main::Command4_Click() {
  Pego1->ChartAction(kUnzoom);
  Pego1->setVisiblePoints(visible_points());
  Pego1->setPointerPoint(sel_point);
}

void frm_main::Pego1_MouseMove() {
  const QPoint at = Pego1->LastPointerPos();
  double gx = 0, gy = 0;
  Pego1->PixelToGraph(0, at.x(), at.y(), gx, gy);
  const double k = std::floor(gx) - 1;
  if (k >= 0 && k <= double(INT32_MAX)) sel_point = int32_t(k);
}

}  // namespace meter
