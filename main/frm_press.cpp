#include "main/frm_press.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <initializer_list>

#include "core/rounding.h"
#include "core/globals.h"
#include "widgets/dial/bkcprog1.h"
#include "widgets/draw/draw_3d.h"
#include "widgets/draw/geometry.h"

namespace meter {

namespace {

constexpr int kFormW = 9180, kFormH = 1425;  // twips, with the border

bool g_taskbar = false;

QFont song(double points) {
  QFont f;
  f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                 QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
  f.setPointSizeF(points);
  f.setBold(true);
  f.setItalic(true);
  return f;
}

void fill(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, c);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

QLabel* text_label(QWidget* parent, const QString& text, const QColor& color, double points) {
  auto* l = new QLabel(text, parent);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  l->setFont(song(points));
  return l;
}

Qt::WindowFlags press_flags() {
  return (g_taskbar ? Qt::Window : Qt::Tool) | Qt::FramelessWindowHint |
         Qt::WindowStaysOnTopHint;
}

}  // namespace

void frm_press::unload() {
  frm_press* p = loaded();
  if (!p) return;
  note_unloaded(p);  // the next status text loads a fresh dialog
  p->Timer1->stop();
  p->hide();
  p->deleteLater();  // may be inside one of its own handlers
}

void frm_press::set_taskbar(bool on) { g_taskbar = on; }

void frm_press::closeEvent(QCloseEvent* ev) {
  QWidget::closeEvent(ev);
  unload();
}

frm_press::frm_press() : QWidget(nullptr, press_flags()) {
  setObjectName(QStringLiteral("frm_press"));
  resize(twips(kFormW), twips(kFormH));
  fill(this, Qt::black);

  // The fixed single border: one pixel of the black background around the inner area.
  client = new QWidget(this);
  client->setGeometry(1, 1, width() - 2, height() - 2);
  fill(client, Qt::black);

  Picture1 = new QWidget(client);
  Picture1->setObjectName(QStringLiteral("Picture1"));
  place(Picture1, 0, 0, 9195, 1455);
  fill(Picture1, palette().color(QPalette::Button));
  Label1 = text_label(Picture1, QStringLiteral("实验中，请等待15秒！"), QColor(128, 0, 128), 18);
  place(Label1, 2520, 480, 6375, 435);
  bkCProg1 = make_bkCProg1(Picture1);

  Picture2 = new QWidget(client);
  Picture2->setObjectName(QStringLiteral("Picture2"));
  place(Picture2, 0, 0, 9195, 1455);
  fill(Picture2, QColor(255, 192, 128));
  Picture2->hide();
  Label2 = text_label(Picture2, QStringLiteral("通讯"), QColor(0, 0, 192), 20.25);
  Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label2->setWordWrap(true);  // a description wider than the panel goes on to another line
  place(Label2, 360, 240, 8535, 495);
  Command1 = new QPushButton(QStringLiteral("确定"), Picture2);
  Command1->setStyleSheet(QStringLiteral("background-color: white"));
  place(Command1, 4080, 960, 1215, 315);
  connect(Command1, &QPushButton::clicked, this, &frm_press::Command1_Click);

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &frm_press::Timer1_Timer);
}

void frm_press::Form_Load() {
  win_init();
  Picture1->setGeometry(0, 0, client->width() - 6, client->height() - 6);
  update();
  Picture1->update();
  win_rgn(this, client);
  Picture2->show();
  Picture2->raise();
}

QPoint frm_press::centre_on(const QRect& screen) {
  // Centred in twips, then taken to whole pixels (halves to even).
  const double left = (screen.width() * double(kTwipsPerPixel) - kFormW) / 2;
  const double top = (screen.height() * double(kTwipsPerPixel) - kFormH) / 2;
  return screen.topLeft() + QPoint(round32(left / kTwipsPerPixel).value_or(0),
                                   round32(top / kTwipsPerPixel).value_or(0));
}

void frm_press::win_init() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) move(centre_on(screen->geometry()));
  show();
  raise();
}

void frm_press::show_status(const QString& text) {
  if (text == Label2->text()) return;
  Label2->setText(text);
  fit_status();
}

// One line keeps the design's label, even where the font's line is taller than it; more lines
// get the height they take, and everything below the label moves down with its bottom.
void frm_press::fit_status() {
  const int design = Label2->height() - grown_;
  // A patrol alternates between a few texts, and wrapping one anew lays out its text.
  if (wrapped_width_ != Label2->width()) {
    wrapped_.clear();
    wrapped_width_ = Label2->width();
  }
  auto at = wrapped_.constFind(Label2->text());
  if (at == wrapped_.cend()) at = wrapped_.insert(Label2->text(), Label2->heightForWidth(Label2->width()));
  const int needed = *at;
  const int grow = needed > QFontMetrics(Label2->font()).height() ? std::max(needed - design, 0) : 0;
  if (grow == grown_) return;
  const int by = grow - grown_;
  grown_ = grow;
  for (QWidget* w : std::initializer_list<QWidget*>{this, client, Picture2, Label2})
    w->resize(w->width(), w->height() + by);
  Command1->move(Command1->x(), Command1->y() + by);
  win_rgn(this, client);
}

QString frm_press::status() const { return Label2->text(); }

void frm_press::show_result(const QString& text) {
  show_status(text);
  Command1->setEnabled(true);
  arm_close();
}

void frm_press::arm_close() {
  if (!Timer1->isActive()) Timer1->start();
}

void frm_press::Command1_Click() { unload(); }

void frm_press::Timer1_Timer() {
  // Back to the window titled after the program, when there is one.
  const QString title = QStringLiteral("电能质量分析-") + yb_title;
  QWidget* exact = nullptr;
  QWidget* prefix = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == this || !w->isVisible()) continue;
    if (w->windowTitle() == title) {
      exact = w;
      break;
    }
    if (!prefix && w->windowTitle().startsWith(title)) prefix = w;
  }
  if (QWidget* target = exact ? exact : prefix) {
    target->raise();
    target->activateWindow();
  }
  unload();
}

}  // namespace meter
