/*
 * Builds the data-record window in code: the record list and detail-panel books, the chart and its
 * legend frame of tick boxes, colour swatches and readout labels, the recording buttons when the
 * model records, the command buttons and the progress bar. wire then connects every control to its
 * handler, which lives in the other record files. Form_Load sets up the chart and places the
 * window, and closeEvent stops a fetch that is still running before the base close.
 */
#include "records/frm_data.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "widgets/bgr_color.h"
#include "widgets/chart/pego.h"
#include "widgets/curt_button.h"
#include "widgets/draw/geometry.h"
#include "widgets/grid/f1book.h"
#include "widgets/loaded_windows.h"

// The detail panel's design sheet is compiled into the static library; its resources need a call.
static void init_record_books() {
  // A process-wide flag, so the resource is registered only once although each new window calls
  // this again.
  static bool done = false;
  if (done) return;
  Q_INIT_RESOURCE(records);
  done = true;
}

namespace meter {

namespace {

// Twips, like every place call here.
constexpr int kBoxLeft = 360, kBoxTop = 480, kBoxStep = 240, kGroupGap = 120;
constexpr int kPointLabel = 14;

// Creates W with its text on the parent and places it in twips.
template <class W>
W* make(QWidget* parent, const QString& text, int l, int t, int w, int h) {
  W* widget = new W(text, parent);
  place(widget, l, t, w, h);
  return widget;
}

void place_rect(QWidget* w, const TwRect& r) { place(w, r.l, r.t, r.w, r.h); }

template <class W>
W* make(QWidget* parent, const QString& text, const TwRect& r) {
  return make<W>(parent, text, r.l, r.t, r.w, r.h);
}

// Box i of the curves: three a group (one phase), a gap between the groups.
int box_top(int i) { return kBoxTop + kBoxStep * i + kGroupGap * (i / 3); }

void fill(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, c);
  pal.setColor(QPalette::Button, c);
  w->setPalette(pal);
  // Without auto-fill the Window colour of the palette is not painted.
  w->setAutoFillBackground(true);
}

}  // namespace

frm_data::frm_data(const Model& model)
    : MeterWindow(model, {.interval_ms = 3000},  // its longest reply, 1680 registers, may take seconds
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frm_data"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("数据记录"));
  resize(twips(info().form.w), twips(info().form.h));
  // A window that is not maximised keeps the design size.
  if (!info().maximised) setFixedSize(size());
  build_lists();
  build_chart_side();
  // wire runs last because it connects the controls that the two build steps create.
  wire();
  new ReSize(this);  // the window keeps it
}

void frm_data::build_lists() {
  init_record_books();
  F1Book1 = new F1Book(this);
  place(F1Book1, 0, 4080, 5745, 6615);
  F1Book2 = new F1Book(this);
  place_rect(F1Book2, info().form.panel);
  // The panel sheet is read from the resource that init_record_books registered at the top of this
  // method.
  F1Book2->ReadBook(QString::fromLatin1(info().form.panel_book));
}

void frm_data::build_chart_side() {
  const RecordsForm& form = info().form;
  const std::vector<RecSeries>& series = rec().chart.series;
  Pego1 = new Pego(this);
  place_rect(Pego1, form.chart);
  // The chart is made with its curves and three points, so the set-up's writes land.
  Pego1->setSeriesCount(int(series.size()));
  // The counts are set before chart_init writes series and point settings.
  Pego1->setPointCount(3);
  Command4 = make<QPushButton>(this, QStringLiteral("100%"), form.unzoom);

  Frame2 = new QFrame(this);
  Frame2->setFrameShape(QFrame::Box);
  fill(Frame2, QColor(0xD4, 0xD0, 0xC8));
  place_rect(Frame2, form.frame);
  // Key 14 holds the point readout; keys 0 to 8 hold the per-series labels, so the keys never
  // clash.
  Label3[kPointLabel] = make<QLabel>(Frame2, QStringLiteral("06-09-22 10:00:00"), 120, 150, 1935, 255);
  for (int i = 0; i < int(series.size()); ++i) {
    const int top = box_top(i);
    auto* box = make<QCheckBox>(Frame2, QString::fromUtf8(series[i].caption), kBoxLeft, top, 600, 240);
    box->setChecked(series[i].ticked);
    if (series[i].text_color) {
      QPalette pal = box->palette();
      pal.setColor(QPalette::WindowText, to_qcolor(series[i].text_color));
      box->setPalette(pal);
    }
    Check2.push_back(box);
    auto* swatch = new QFrame(Frame2);
    fill(swatch, to_qcolor(series[i].color));
    place(swatch, 60, top + 90, 315, 60);
    Shape1.push_back(swatch);
    // One readout label per curve, hidden until it is needed.
    Label3[i] = make<QLabel>(Frame2, QString(), 960, top, 1100, 240);
    Label3[i]->hide();
  }
  shown_from_boxes(0);  // until the first redraw the chart draws the boxes' curves
  if (info().recording) {
    // Each index is the value Command3_Click writes to rec_ctl: 1 starts, 0 stops, 2 clears. The
    // buttons are placed from the top in the order start, stop, clear.
    Command3[1] = make<QPushButton>(Frame2, QStringLiteral("启动记录"), 120, 2130, 1065, 465);
    Command3[0] = make<QPushButton>(Frame2, QStringLiteral("停止记录"), 120, 2790, 1065, 465);
    Command3[2] = make<QPushButton>(Frame2, QStringLiteral("清零"), 120, 3510, 1065, 465);
    const QColor colors[3] = {QColor(0xA6, 0xCA, 0xF0), QColor(0xFF, 0xC8, 0x8C), QColor(0xE0, 0xE0, 0xE0)};
    for (int i = 0; i < 3; ++i)
      Command3[i]->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #808080; }"
                                                "QPushButton:pressed { background: #a0a0a0; }")
                                     .arg(colors[i].name()));
  }

  // Command1[1] stays null; wire connects only indexes 0, 2 and 3.
  Command1[0] = make<QPushButton>(this, QStringLiteral("召测数据"), form.fetch);
  Command1[2] = make<QPushButton>(this, QStringLiteral("保存为Excel"), form.save);
  Command1[3] = make<QPushButton>(this, QStringLiteral("返回主界面"), form.back);
  Command2 = new CurtButton(QStringLiteral("退出"), this);
  place_rect(Command2, form.exit);
  Command2->setVisible(info().exit_shown);
  // Made last: in the one-phase form it lies over "退出", which a fetch disables.
  ProgressBar2 = new QProgressBar(this);
  ProgressBar2->setObjectName(QString::fromLatin1(info().progress_name));
  ProgressBar2->setTextVisible(false);
  place_rect(ProgressBar2, form.progress);
  // The bar stays hidden until a fetch shows it.
  ProgressBar2->hide();
}

void frm_data::wire() {
  for (int i : {0, 2, 3})
    connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
  for (int i = 0; i < 3; ++i)
    if (Command3[i]) connect(Command3[i], &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
  connect(Command2, &CurtButton::Click, this, &frm_data::Command2_Click);
  connect(Command4, &QPushButton::clicked, this, &frm_data::Command4_Click);
  for (int i = 0; i < int(Check2.size()); ++i)
    connect(Check2[i], &QCheckBox::clicked, this, [this, i] { Check2_Click(i); });
  connect(F1Book1, &F1Book::Click, this, &frm_data::F1Book1_Click);
  connect(Pego1, &Pego::MouseMove, this, &frm_data::Pego1_MouseMove);
  connect(Pego1, &Pego::Click, this, &frm_data::Pego1_Click);
}

void frm_data::Form_Load() {
  chart_init();
  if (info().maximised) {
    setWindowState(Qt::WindowMaximized);
    return;
  }
  // Centred on the main window, then at the top edge of the screen.
  const QList<QWidget*> loaded = loaded_windows();
  // The owner is the first loaded window, unless no window is loaded or the first one is this
  // window.
  const QWidget* owner = loaded.isEmpty() || loaded[0] == this ? nullptr : loaded[0];
  const QRect screen_area = (owner ? owner->screen() : screen())->geometry();
  const int centre = owner ? owner->frameGeometry().center().x() : screen_area.center().x();
  // Horizontally centred on the owner, or on the screen without one; the top edge sits at the top
  // of the screen.
  move(centre - frameGeometry().width() / 2, screen_area.top());
}

void frm_data::closeEvent(QCloseEvent* ev) {
  // The fetch checks run_flag and stops at its next step; the base class then handles the close.
  if (routine_running()) run_flag = false;  // a fetch under way ends at its next step
  MeterWindow::closeEvent(ev);
}

void frm_data::Command2_Click() { close(); }

}  // namespace meter
