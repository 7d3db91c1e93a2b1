/*
 * Builds the harmonics window in twips: a left panel holding the shadowed title, the display
 * options, the unzoom button and the two charts, and on the form the three action buttons, the
 * grid and a progress bar. The constructor runs build_panel, build_form and wire in that order,
 * because the bar may be parented to the panel and wire connects widgets from both steps. load
 * takes the program's own window through the model's make hook when one is set, else the shared
 * one. Form_Load positions the window and then sets up the charts and the grid's index labels.
 */
#include "harmonics/frm_xb.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "harmonics/xb_format.h"
#include "widgets/chart/pego.h"
#include "widgets/draw/geometry.h"
#include "widgets/grid/f1book.h"
#include "widgets/loaded_windows.h"

// The design workbooks are compiled into the static library; its resources need a call.
static void init_xb_books() {
  // Every window opening calls this; the flag limits the resource registration to the first call.
  static bool done = false;
  if (done) return;
  // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this helper sits before
  // namespace meter.
  Q_INIT_RESOURCE(harmonics);
  done = true;
}

namespace meter {

namespace {

// Design size of the form in twips; the constructor converts it with twips().
constexpr int kFormW = 15270, kFormH = 11040;
constexpr int kSeries = 3;  // the charts' design: the two shown and a spare

// Qt tries the families in order, so a CJK font is still found where SimSun is absent.
QFont song(double points, bool bold) {
  QFont f;
  f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                 QStringLiteral("Noto Sans CJK SC")});
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

// Only WindowText changes, the role a label's text is painted with; the rest of the palette is
// kept.
void text_color(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, c);
  w->setPalette(pal);
}

QPushButton* button(QWidget* parent, const QString& text, const QColor& face, int l, int t, int w, int h) {
  auto* b = new QPushButton(text, parent);
  QPalette pal = b->palette();
  pal.setColor(QPalette::Button, face);
  b->setPalette(pal);
  place(b, l, t, w, h);
  return b;
}

// adjustSize gives the label a pixel size that fits its text, and that size goes back to twips so
// place() takes it like any design coordinate.
QLabel* caption(QWidget* parent, const QString& text, int l, int t) {
  auto* label = new QLabel(text, parent);
  label->setFont(song(12, true));
  text_color(label, QColor(0, 0, 128));
  label->adjustSize();
  place(label, l, t, label->width() * kTwipsPerPixel, label->height() * kTwipsPerPixel);
  return label;
}

QLabel* title(QWidget* parent, const QColor& c, int l, int t) {
  auto* label = new QLabel(QStringLiteral("50次谐波数据  "), parent);
  QFont f = song(21.75, true);
  f.setItalic(true);
  f.setUnderline(true);
  label->setFont(f);
  text_color(label, c);
  label->adjustSize();
  place(label, l, t, label->width() * kTwipsPerPixel, label->height() * kTwipsPerPixel);
  return label;
}

}  // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without close, minimise or
// maximise buttons, leaving "退出" as the window's own way out.
frm_xb::frm_xb(const Model& model)
    : MeterWindow(model, {.interval_ms = 1000, .set_ignores_errors = model.xb.set_ignores_errors},
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frm_xb"));
  // Closing deletes the window object; book_last is static and outlives it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("谐波数据"));
  resize(twips(kFormW), twips(kFormH));
  build_panel();
  build_form();
  wire();
  new ReSize(this);  // the window keeps it
  // A maximised window is not fixed, since Form_Load maximises it afterwards and a fixed size
  // would stop that.
  if (!info().maximised) setFixedSize(size());
}

void frm_xb::build_panel() {
  Picture1 = new QFrame(this);
  place(Picture1, 0, -60, 8835, 11115);
  QWidget* p = Picture1;
  // The title, and 30 twips up and left of it its white copy: a shadow effect.
  Label2[0] = title(p, QColor(0, 0, 128), 2010, 150);
  // Created second, the white copy stacks above the navy one, so the navy text shows only along
  // its offset edge.
  Label2[1] = title(p, Qt::white, 1980, 120);
  Label1[1] = caption(p, QStringLiteral("谐波图形："), 0, 720);
  Option1[0] = new QRadioButton(QStringLiteral("方式一"), p);
  place(Option1[0], 1620, 720, 915, 255);
  Option1[1] = new QRadioButton(QStringLiteral("方式二"), p);
  place(Option1[1], 2580, 720, 915, 255);
  // The checked first option matches the one series per axis that chart_init sets on the waveform.
  Option1[0]->setChecked(true);
  Command4 = button(p, QStringLiteral("恢复100%"), Qt::white, 6300, 630, 915, 375);

  // Their series and points exist before the set-up: writes outside the counts are dropped.
  for (int i = 0; i < 2; ++i) {
    VtChart1[i] = new Pego(p);
    VtChart1[i]->setSeriesCount(kSeries);
  }
  // The waveform needs a point for each sample of a channel (1000 or 2048 in the two models); the
  // bars need one point for each harmonic order.
  VtChart1[0]->setPointCount(xb().samples);
  VtChart1[1]->setPointCount(kHarmonicOrders);
  place(VtChart1[0], 0, 1020, 7215, 4935);
  Label1[0] = caption(p, QStringLiteral("棒形图："), 0, 6120);
  place(VtChart1[1], 0, 6420, 7215, 4455);
}

void frm_xb::build_form() {
  Command1 = button(this, QStringLiteral("召测数据"), QColor(192, 224, 255), 8820, 60, 1755, 675);
  Command3 = button(this, QStringLiteral("保存为Excel"), palette().color(QPalette::Button), 11160, 60, 1755, 675);
  Command2 = button(this, QStringLiteral("退出"), QColor(224, 224, 224), 13530, 60, 1665, 675);
  F1Book1 = new F1Book(this);
  QFont small = F1Book1->font();
  small.setPointSizeF(8);  // an index and a value fit a column
  F1Book1->setFont(small);
  place(F1Book1, 7200, 780, 8115, 10275);
  // This runs before ReadBook, so the compiled-in design workbooks are reachable when the book is
  // read.
  init_xb_books();
  F1Book1->ReadBook(QString::fromLatin1(info().book));

  // The bar's parent and top depend on the program's layout; raise keeps it above its siblings,
  // and it stays hidden until a fetch shows it.
  PBar1 = new QProgressBar(info().bar_in_panel ? Picture1 : this);
  PBar1->setRange(0, 100);
  PBar1->setTextVisible(false);
  place(PBar1, 6900, info().bar_in_panel ? 120 : 0, 1875, 195);
  PBar1->raise();
  PBar1->hide();
}

void frm_xb::wire() {
  connect(Command1, &QPushButton::clicked, this, &frm_xb::Command1_Click);
  connect(Command2, &QPushButton::clicked, this, &frm_xb::Command2_Click);
  connect(Command3, &QPushButton::clicked, this, &frm_xb::Command3_Click);
  connect(Command4, &QPushButton::clicked, this, &frm_xb::Command4_Click);
  for (int i = 0; i < 2; ++i)
    connect(Option1[i], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
  connect(F1Book1, &F1Book::MouseMove, this, &frm_xb::F1Book1_MouseMove);
  connect(F1Book1, &F1Book::MouseDown, this, &frm_xb::F1Book1_MouseDown);
}

frm_xb& frm_xb::load(const Model& model) {
  if (!model.xb.make) return get(model);
  return get_made([&] { return qobject_cast<frm_xb*>(model.xb.make(model)); });
}

// Centred on the screen of the first loaded window (the main window), then up to its top edge;
// korvin's opens maximised.
void frm_xb::Form_Load() {
  // Example: an available area 1920 pixels wide at left 0 and a window 1018 wide give x = (1920 -
  // 1018) / 2 = 451, with y at the area's top.
  const QList<QWidget*> windows = loaded_windows();
  // With no loaded window and no primary screen, the move is skipped.
  const QScreen* screen = windows.isEmpty() ? QGuiApplication::primaryScreen() : windows.first()->screen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    move(area.left() + (area.width() - width()) / 2, area.top());
  }
  if (info().maximised) setWindowState(windowState() | Qt::WindowMaximized);
  chart_init();
}

}  // namespace meter
