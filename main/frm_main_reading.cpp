// Live reading of the main window: the live blocks into the readings grid, a row of the reading
// log and a point of the trend chart; the chart's curve switches, point count, "刷新" and pointer.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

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
  frm_press::set_taskbar(info().press_taskbar);
  connect(Timer2, &QTimer::timeout, this, &frm_main::Timer2_Timer);
  for (int i = 0; i < int(Check2.size()); ++i)
    connect(Check2[i], &QCheckBox::clicked, this, [this, i] { Check2_Click(i); });
  if (Text1) connect(Text1, &QLineEdit::textChanged, this, &frm_main::Text1_Change);
  connect(Command4, &QPushButton::clicked, this, &frm_main::Command4_Click);
  if (info().trend.pointer) connect(Pego1, &Pego::MouseMove, this, &frm_main::Pego1_MouseMove);
}

// The grids and the chart take in a reading once, from the event loop after it: at delay 0 the
// next tick comes first, so their repaint falls in that reading's wait for its reply.
void frm_main::hold_views(bool hold) {
  for (F1Book* grid : {F1Book1[0], F1Book1[1]}) hold ? grid->hold_updates() : grid->release_updates();
  if (!hold && std::exchange(trend_due_, false)) Pego1->ChartAction(kRebuild);
}

void frm_main::pt_call() {
  hold_views(true);
  const auto release = qScopeGuard([this] {
    QTimer::singleShot(1, this, [this] {
      hold_views(false);
      if (reading_) hold_views(true);  // the next reading has begun meanwhile
    });
  });
  if (reading_order.status_each) {
    op_title = QStringLiteral("召测静态参数:");
    frm_press::get().show_status(op_title + QStringLiteral("进行中，请等待!"));
  }
  if (reading_order.advance_first) advance_log_row();  // a failed block's sheets keep an empty row
  std::optional<QDateTime> now;  // the last row's time; the shared order's one clock reading
  TxResult r;
  bool all = true;
  reading_ = true;
  for (const LiveBlock& block : info().live) {
    r = TX(block.first_register, tp_float, block.registers);
    all = !closing() && r.upper() >= 1;
    if (!all) break;
    frm_press::get().show_result(op_title + QStringLiteral("成功!"));
    if (!now && !reading_order.advance_first) advance_log_row();
    if (!now || reading_order.stamp_each) now = QDateTime::currentDateTime();
    show_block(block, r.v, *now);
  }
  reading_ = false;
  if (closing()) return;  // "退出" during a wait: the windows are going
  if (!all)
    frm_press::get().show_result(fail_text(op_title + QStringLiteral("失败!"), r));
  else if (now)
    append_trend_point(reading_order.stamp_each ? QDateTime::currentDateTime() : *now);
  if (clear_due_) {
    clear_due_ = false;
    clear_log();
  }
}

void frm_main::advance_log_row() {
  if (log_row < kLogLast) ++log_row;
}

// The block's values into its sheet of the readings grid and its row of the log.
void frm_main::show_block(const LiveBlock& block, const std::vector<double>& values, const QDateTime& now) {
  const LiveLayout& layout = *block.layout;
  const LiveTexts t = pt_texts(layout, values);
  F1Book& grid = *F1Book1[0];
  for (size_t k = 0; k < t.cells.size(); ++k)
    grid.setSheetCellText(block.sheet, layout.cells[k].row, layout.cells[k].col, t.cells[k]);

  F1Book& log = *F1Book1[1];
  log.setSheetCellText(block.sheet, log_row, 1, fmt_date(now, QStringLiteral("MM-DD HH:mm:ss")));
  for (size_t k = 0; k < t.log.size(); ++k) log.setSheetCellText(block.sheet, log_row, int32_t(k) + 2, t.log[k]);
  log.SelectCell(log_row, 1);
  log.ShowSelectedCell();
}

// The chart takes the values as their cells display them; a text that is no number enters as 0.
void frm_main::append_trend_point(const QDateTime& now) {
  const auto live = info().live;
  std::vector<float> point(size_t(Pego1->SeriesCount()), 0.0f);
  for (size_t s = 0; s < point.size() && s < info().trend.series.size(); ++s) {
    const TrendSeries& series = info().trend.series[s];
    const LiveBlock& block = live[size_t(series.block)];
    const LiveCell& cell = block.layout->cells[size_t(series.value)];
    point[s] = float(lead_num(F1Book1[0]->SheetCellText(block.sheet, cell.row, cell.col)));
  }
  const QString label = fmt_date(now, QStringLiteral("hh:mm:ss"));
  Pego1->append_label(label);
  Pego1->append_point(point.data(), int(point.size()));
  trend_due_ = true;
}

void frm_main::Timer2_Timer() {
  // A tick that falls due while the link is busy is dropped, so ticks never pile up.
  run_background([this] { pt_call(); });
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
  const double n = Text1 ? lead_num(Text1->text()) + 1 : info().trend.visible_points;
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
  if (!Text1) return;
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
