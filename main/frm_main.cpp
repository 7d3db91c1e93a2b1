/*
 * Builds the main meter window from the model's form description in a fixed order. The grids and
 * chart come first, then the chart overlays, the top bar and the control column. Then the design
 * workbooks are read into the grids, and the commands, the reading and the connection panel are
 * wired. Sizes and positions are given in the form's twip units. Form_Resize keeps the readings
 * grid's zoom in step with its height when the form has a zoom divisor.
 */
#include "main/frm_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "core/format.h"
#include "widgets/bgr_color.h"
#include "widgets/chart/pego.h"
#include "widgets/curt_button.h"
#include "widgets/draw/geometry.h"
#include "widgets/grid/f1book.h"
#include "widgets/loaded_windows.h"

// The design workbooks are compiled into the static library; its resources need a call.
static void init_design_books() {
  // The flag makes the resource registration run once per process, however many windows are built.
  static bool done = false;
  if (done) return;
  Q_INIT_RESOURCE(main);
  done = true;
}

namespace meter {

namespace {

void place_rect(QWidget* w, const TwRect& r) { place(w, r.l, r.t, r.w, r.h); }

template <class W>
W* make(QWidget* parent, const QString& text, int l, int t, int w, int h) {
  // W must take (text, parent): the labels, buttons, check boxes and radio buttons made here do.
  W* widget = new W(text, parent);
  place(widget, l, t, w, h);
  return widget;
}

QLabel* label(QWidget* parent, const QString& text, int l, int t, int w, int h) {
  return make<QLabel>(parent, text, l, t, w, h);
}

QComboBox* combo(QWidget* parent, const QStringList& items, int l, int t, int w, int h) {
  auto* c = new QComboBox(parent);
  // Editable without insertion: a value typed that is not in the list, such as another baud rate,
  // is shown but not added to the items.
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->addItems(items);
  place(c, l, t, w, h);
  return c;
}

QLineEdit* text_box(QWidget* parent, const QString& text, int l, int t, int w, int h,
                    Qt::Alignment align = Qt::AlignLeft) {
  auto* e = new QLineEdit(text, parent);
  e->setAlignment(align | Qt::AlignVCenter);
  place(e, l, t, w, h);
  return e;
}

// A label whose first word stands at its left edge and last word at its right, so a box can
// stand on the blanks between them ("延时    s" around the delay box) in any font and scale.
class SpreadLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    const QString t = text();
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    // The first word is drawn at the left and the last at the right; a text without a space is
    // drawn whole at both edges.
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, t.section(QLatin1Char(' '), 0, 0));
    p.drawText(contentsRect(), Qt::AlignRight | Qt::AlignVCenter, t.section(QLatin1Char(' '), -1));
  }
};

QWidget* panel(QWidget* parent, int l, int t, int w, int h) {
  auto* p = new QFrame(parent);
  // The filled background hides whatever lies behind the panel; the serial panel relies on this to
  // cover the network panel placed in the same spot.
  p->setAutoFillBackground(true);
  place(p, l, t, w, h);
  return p;
}

}  // namespace

// Sizable forms get a normal window with min and max buttons; other forms get a tool window with
// only a title bar.
frm_main::frm_main(const Model& model, QWidget* parent)
    : MeterWindow(model, {.interval_ms = 1000},
                  model.main.form.sizable ? Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                Qt::WindowMinMaxButtonsHint
                                          : Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
                  parent) {
  setObjectName(QStringLiteral("frm_main"));
  note_loaded(this);
  const MainForm& form = info().form;
  resize(twips(form.w), twips(form.h));
  // Children made later stack above earlier siblings, so building the grids and the chart first
  // puts the clear button, the point box and the curve boxes in front of them.
  build_grids();
  build_chart_overlays();
  build_bar();
  build_control_column();
  // Must follow build_grids: the books are read into F1Book1.
  load_design_books();
  wire_commands();
  wire_reading();
  wire_panel();
  new ReSize(this);  // the window keeps it
}

frm_main::~frm_main() = default;

void frm_main::build_bar() {
  Picture1[0] = panel(this, 0, 0, info().form.bar_w, 375);
  QWidget* bar = Picture1[0];
  // The serial option starts checked, matching the serial panel shown in front.
  Option1[0] = make<QRadioButton>(bar, QStringLiteral("串口"), 120, 60, 735, 255);
  Option1[1] = make<QRadioButton>(bar, QStringLiteral("网口"), 900, 60, 735, 255);
  Option1[0]->setChecked(true);
  Label2[17] = label(bar, QStringLiteral("地址："), 1740, 60, 600, 255);
  const QStringList one_to_six{"1", "2", "3", "4", "5", "6"};
  Combo1[0] = combo(bar, one_to_six, 2340, 30, 855, 315);

  // The network panel: same rectangle as the serial panel made after it.
  Picture1[2] = panel(bar, 3360, 0, 6360, 375);
  Label2[4] = label(Picture1[2], QStringLiteral("IP："), 0, 60, 420, 255);
  Text2[0] = text_box(Picture1[2], QStringLiteral("192.168.1.100"), 420, 30, 1980, 315);
  Label2[5] = label(Picture1[2], QStringLiteral("Port："), 2580, 60, 600, 255);
  Text2[1] = text_box(Picture1[2], QStringLiteral("30000"), 3180, 30, 900, 315);

  Picture1[1] = panel(bar, 3360, 0, 6360, 375);  // made last, so in front
  Label2[18] = label(Picture1[1], QStringLiteral("通讯端口："), 0, 60, 1020, 255);
  Combo1[1] = combo(Picture1[1], one_to_six, 1020, 30, 2700, 315);
  Label2[19] = label(Picture1[1], QStringLiteral("波特率："), 3840, 60, 840, 255);
  Combo1[2] = combo(Picture1[1], {"9600", "19200", "38400", "57600", "115200"}, 4680, 30, 1260, 315);

  // The design shows a text but selects no item.
  const std::array<const char*, 3> design_text{"1", "1", "9600"};
  for (int i = 0; i < 3; ++i) {
    // With no item selected, the edit text set next is shown without choosing a list entry.
    Combo1[i]->setCurrentIndex(-1);
    if (info().form.combo_design_text) Combo1[i]->setEditText(QString::fromLatin1(design_text[i]));
  }

  CurtButton2 = new CurtButton(QStringLiteral("仪表设置"), bar);
  place(CurtButton2, 13140, 30, 1455, 315);
}

void frm_main::build_grids() {
  const MainForm& form = info().form;
  F1Book1[0] = new F1Book(this);
  place_rect(F1Book1[0], form.readings);
  F1Book1[1] = new F1Book(this);
  place_rect(F1Book1[1], form.log);
  F1Book1[2] = new F1Book(this);
  place_rect(F1Book1[2], form.settings_grid);
  if (!form.settings_grid_shown) F1Book1[2]->hide();
  Pego1 = new Pego(this);
  place_rect(Pego1, form.chart);
}

void frm_main::build_chart_overlays() {
  const TrendInfo& trend = info().trend;
  Command1[10] = new QPushButton(QStringLiteral("清除"), this);
  place_rect(Command1[10], info().form.clear);

  if (const std::optional<TwRect>& box = trend.point_box) {
    Frame2 = new QFrame(this);
    Frame2->setFrameShape(QFrame::NoFrame);
    place_rect(Frame2, *box);
    Label3 = label(Frame2, QStringLiteral("X轴点数"), 0, 45, 750, 225);
    Text1 = text_box(Frame2, QStringLiteral("200"), 780, 15, 600, 285, Qt::AlignRight);
  }

  // When this frame exists, Frame2 ends up pointing to it, and the curve boxes are placed inside
  // it.
  if (const std::optional<TwRect>& frame = trend.box_frame) {
    Frame2 = new QFrame(this);
    Frame2->setFrameShape(QFrame::NoFrame);
    QPalette pal = Frame2->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    Frame2->setPalette(pal);
    Frame2->setAutoFillBackground(true);
    place_rect(Frame2, *frame);
  }
  // The curve boxes go into the grey frame when the trend has one, else straight onto the window.
  QWidget* boxes_parent = trend.box_frame ? static_cast<QWidget*>(Frame2) : this;
  for (const CurveBox& b : trend.boxes) {
    auto* box = new QCheckBox(QString::fromUtf8(b.text), boxes_parent);
    place_rect(box, b.at);
    // A curve colour only changes the box's text colour; every box starts checked.
    if (b.color) {
      QPalette pal = box->palette();
      pal.setColor(QPalette::WindowText, to_qcolor(*b.color));
      box->setPalette(pal);
    }
    box->setChecked(true);
    Check2.push_back(box);
  }
  Command4 = new QPushButton(QString::fromUtf8(trend.command4.caption), this);
  place_rect(Command4, trend.command4.at);
}

void frm_main::build_control_column() {
  Frame1 = new QGroupBox(QStringLiteral("控制"), this);
  place(Frame1, info().form.frame1_left, 420, 2715, 12015);
  QWidget* f = Frame1;

  // The column's right part lies beyond the window's edge, so the controls keep to its left.
  btnconect = new CurtButton(QStringLiteral("连接"), f);
  place(btnconect, 120, 300, 1935, 495);
  btnconect->hide();

  // Fills Command1 at the given index, so the indexes do not follow the order of creation.
  auto button = [&](int index, const char* text, int l, int t, int w, int h) {
    Command1[index] = make<QPushButton>(f, QString::fromUtf8(text), l, t, w, h);
  };
  button(0, "召测数据", 120, 960, 1935, 615);
  Check1 = make<QCheckBox>(f, QStringLiteral("巡检数据"), 120, 1740, 975, 300);
  Check1->setChecked(info().form.check1_default);
  Label1[8] = make<SpreadLabel>(f, QStringLiteral("延时    s"), 1140, 1762, 1035, 255);
  Text3 = text_box(f, QStringLiteral("0"), 1560, 1740, 420, 300, Qt::AlignRight);
  button(5, "召测谐波、波形", 120, 2400, 1935, 615);
  button(3, "召测数据记录", 120, 3240, 1935, 615);
  button(2, "召测波形数据", 120, 4080, 1935, 615);
  button(1, "保存为Excel", 120, info().form.export_top, 1935, 615);
  button(4, "退出", 120, info().form.export_top + 840, 1935, 615);  // kept clear of the export
  button(6, " 设置..", 120, 7620, 915, 495);
  button(9, " 设置..", 1140, 7620, 915, 495);
  button(7, "联机", 120, 8220, 915, 495);
  button(8, "联机", 1140, 8220, 915, 495);
  Label2[1] = label(f, QStringLiteral("相序"), 120, 8820, 1155, 255);
  // These controls are made and placed but start hidden.
  for (QWidget* hidden : std::initializer_list<QWidget*>{Command1[2], Command1[6], Command1[7],
                                                         Command1[8], Command1[9], Label2[1]})
    hidden->hide();

  Timer2 = new QTimer(this);
  // Timer3 is made only for models with keep_alive, firing every 30 s; Timer2 is always made.
  if (info().keep_alive) {
    Timer3 = new QTimer(this);
    Timer3->setInterval(30000);
  }
}

void frm_main::load_design_books() {
  init_design_books();
  const MainForm& form = info().form;
  // Book i is read into F1Book1[i]; a null name leaves that grid as built.
  const std::array<const char*, 3> books{form.readings_book, form.log_book, form.settings_book};
  for (size_t i = 0; i < books.size(); ++i)
    if (books[i]) F1Book1[i]->ReadBook(QString::fromLatin1(books[i]));
}

int frm_main::grid_zoom(int height_twips, int divisor) {
  // Height over divisor, in percent: 4500 twips with divisor 3000 gives 150. When round32 gives no
  // value, 100 is used.
  const float zoom = 100.0f * (float(height_twips) / float(divisor));
  return round32(zoom).value_or(100);
}

void frm_main::Form_Resize() {
  // A zero divisor turns the zoom off and leaves the grid's zoom as it is.
  if (const int divisor = info().form.zoom_divisor)
    F1Book1[0]->setZoomPercent(grid_zoom(F1Book1[0]->height_twips(), divisor));
}

void frm_main::resizeEvent(QResizeEvent* ev) {
  // The base class handles the resize first, then the grid zoom follows the new height.
  MeterWindow::resizeEvent(ev);
  Form_Resize();
}

}  // namespace meter
