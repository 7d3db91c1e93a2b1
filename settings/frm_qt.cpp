// The settings window's controls as the program's map and form place them, its load step, the
// selection presets and "退出".
#include "settings/frm_qt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "core/globals.h"
#include "settings/alarm_table.h"
#include "settings/value_boxes.h"
#include "widgets/bgr_color.h"
#include "widgets/curt_button.h"
#include "widgets/draw/draw_3d.h"
#include "widgets/draw/geometry.h"

namespace meter {

namespace {

constexpr uint32_t kBackColor = 0xE0E0E0;
constexpr uint32_t kIdentityColor = 0x808080;
// Alarm row i keeps its upper limit in Text1[i] and its lower limit in Text1[kLowerLimit + i].
constexpr int kLowerLimit = 32;  // `Text1` index of alarm row 0's lower limit
constexpr int kCheckW = 255;     // a selection box without a caption
// The height of each parameter row's selection box and value box, in twips.
constexpr int kBoxH = 315;

void place_at(QWidget* w, const TwRect& r) { place(w, r.l, r.t, r.w, r.h); }

// The designed look of a `CurtButton`: its own colour, a white caption.
void paint_button(CurtButton* b, uint32_t bgr) {
  // The pressed state and the border use the colour darkened by a factor of 140.
  const QColor c = to_qcolor(bgr);
  b->setStyleSheet(QStringLiteral("QPushButton { color: white; font-weight: bold; border: 1px solid %1;"
                                  "  border-radius: 4px; background: %2; }"
                                  "QPushButton:pressed { background: %1; }")
                       .arg(c.darker(140).name(), c.name()));
}

// Grows the vector with null entries up to index i and returns that slot for assignment. Vectors
// built this way can hold null gaps, which start_state, Form_Load and Option1_Click skip.
template <class V>
V& slot(std::vector<V>& v, size_t i) {
  if (v.size() <= i) v.resize(i + 1, nullptr);
  return v[i];
}

}  // namespace

// Order matters: the frames must exist before the alarm and parameter rows are parented to them.
// start_state runs last, because it sets every Check2 and Check1 box, Option1[0] and Label2[1].
frm_qt::frm_qt(const Model& model)
    : MeterWindow(model, {.interval_ms = 1000},
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint),
      map_(model.qt->map()) {
  setObjectName(QStringLiteral("frm_qt"));
  // The window deletes itself when closed, so CurtButton2's close() also destroys it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("仪表参数设置 "));
  const SettingsForm& form = model.qt->form;
  setFixedSize(twips(form.w), twips(form.h));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, to_qcolor(kBackColor));
  setPalette(pal);

  if (form.title) build_title(*form.title);
  Frame1 = new QGroupBox(QStringLiteral("常规参数"), this);
  place_at(Frame1, form.frame1);
  Frame2 = new QGroupBox(QStringLiteral("报警参数设置"), this);
  place_at(Frame2, form.frame2);
  build_buttons(form);
  build_alarm_rows(form);
  build_param_rows(form);

  Label4 = new QLabel(this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setWordWrap(true);
  Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette grey = Label4->palette();
  grey.setColor(QPalette::WindowText, to_qcolor(kIdentityColor));
  Label4->setPalette(grey);
  place_at(Label4, form.identity);
  start_state();
}

// Drawn twice, the white one behind and 30 twips to the left, for a raised look.
void frm_qt::build_title(const TwRect& at) {
  constexpr int kShadowShift = 30;
  QFont font = this->font();
  font.setPointSize(18);
  font.setBold(true);
  font.setItalic(true);
  font.setUnderline(true);
  // Label k = 1, white and shifted left, is made first. The coloured label made after it lies
  // above it.
  for (int k : {1, 0}) {
    QLabel* l = Label1[size_t(k)] = new QLabel(QStringLiteral("仪表参数设置"), this);
    l->setObjectName(QStringLiteral("Label1_%1").arg(k));
    l->setFont(font);
    l->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, k == 0 ? to_qcolor(0x0040C0) : QColor(Qt::white));
    l->setPalette(pal);
    place(l, at.l - k * kShadowShift, at.t, at.w, at.h);
  }
}

void frm_qt::build_buttons(const SettingsForm& form) {
  CurtButton1[0] = new CurtButton(QStringLiteral("召测"), this);
  CurtButton1[1] = new CurtButton(QStringLiteral("设置"), this);
  CurtButton2 = new CurtButton(QStringLiteral("退出"), this);
  place_at(CurtButton1[0], form.read);
  place_at(CurtButton1[1], form.write);
  place_at(CurtButton2, form.exit);
  paint_button(CurtButton1[0], form.read_color);
  // Only the read button's colour comes from the form; the write and exit buttons have fixed
  // colours.
  paint_button(CurtButton1[1], 0x800080);
  paint_button(CurtButton2, 0xFFC0C0);
  for (int i = 0; i < 2; ++i) connect(CurtButton1[i], &CurtButton::Click, this, [this, i] { CurtButton1_Click(i); });
  connect(CurtButton2, &CurtButton::Click, this, &frm_qt::CurtButton2_Click);

  // Each radio button takes the caption of the preset at the same index.
  for (size_t i = 0; i < Option1.size(); ++i) {
    Option1[i] = new QRadioButton(map_.presets[i].caption, this);
    place_at(Option1[i], form.presets[i]);
    connect(Option1[i], &QRadioButton::clicked, this, &frm_qt::Option1_Click);
  }

  // Label2[1] is the status label, drawn in swapped palette colours and hidden by start_state.
  QLabel* s = slot(Label2, 1) = new QLabel(this);
  s->setObjectName(QStringLiteral("Label2_1"));
  s->setAlignment(Qt::AlignCenter);
  QFont bold = s->font();
  bold.setBold(true);
  s->setFont(bold);
  s->setAutoFillBackground(true);
  QPalette pal = s->palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::ButtonText));
  pal.setColor(QPalette::WindowText, pal.color(QPalette::HighlightedText));
  s->setPalette(pal);
  place_at(s, form.status);
}

void frm_qt::build_alarm_rows(const SettingsForm& form) {
  QStringList captions;
  for (const AlarmRow& a : map_.alarms) captions << a.caption;
  Label3 = new AlarmTableLabel(form.alarms, captions, Frame2);
  // cell() is in Label3's own coordinates, so every rectangle is shifted by Label3's position
  // within Frame2.
  const QPoint at = Label3->pos();
  const int box_h = twips(form.alarms.line_h) - 2;
  for (size_t k = 0; k < map_.alarms.size(); ++k) {
    // The controls are indexed by the map's row number, not by the table line k.
    const int i = map_.alarms[k].row;
    auto fit = [&](QWidget* w, int col) {
      const QRect c = Label3->cell(int(k) + 1, col).translated(at);
      w->setGeometry(c.x() + 2, c.y() + 1, c.width() - 3, box_h);
    };
    QCheckBox* pick = slot(Check2, size_t(i)) = new QCheckBox(Frame2);
    pick->setObjectName(QStringLiteral("Check2_%1").arg(i));
    const QRect first = Label3->cell(int(k) + 1, 0).translated(at);
    // The selection box goes at the left of column 0, in the space the table leaves before the
    // caption.
    pick->setGeometry(first.x() + 3, first.y() + 1, twips(kCheckW), box_h);

    EnableBox* enable = slot(Check1, size_t(i)) = new EnableBox(Frame2);
    const QRect c = Label3->cell(int(k) + 1, 1).translated(at);
    // The box stands in the middle of its cell; a number read beside it has the rest of the cell.
    const int enable_x = c.center().x() - twips(kCheckW) / 2 + 1;
    enable->setGeometry(enable_x, c.y() + 1, c.right() - enable_x, box_h);
    // The upper limit fills column 2 and the lower limit column 3.
    fit(slot(Text1, size_t(i)) = new LimitBox(Frame2), 2);
    fit(slot(Text1, size_t(kLowerLimit + i)) = new LimitBox(Frame2), 3);
  }
}

void frm_qt::build_param_rows(const SettingsForm& form) {
  for (const RowColumn& col : form.columns) {
    QWidget* frame = col.frame == 1 ? Frame1 : Frame2;
    for (int i = col.first; i <= col.last; ++i) {
      const ParamRow* row = map_.param(i);
      // A map without this parameter skips the index, leaving null gaps and an empty line in the
      // column.
      if (!row) continue;
      const int top = col.top + (i - col.first) * col.pitch;
      // The boxes are centred in the row's pitch: with a pitch of 400, box_top = top + 42.
      const int box_top = top + (col.pitch - kBoxH) / 2;
      QCheckBox* pick = slot(Check2, size_t(i)) = new QCheckBox(frame);
      pick->setObjectName(QStringLiteral("Check2_%1").arg(i));
      pick->setProperty("Tag", reg_tag(*row));
      place(pick, col.left, box_top, kCheckW, kBoxH);
      QLabel* caption = slot(Label2, size_t(i - 10)) = new QLabel(row->caption, frame);
      caption->setWordWrap(true);
      place(caption, col.left + kCheckW, top, col.caption_w, col.pitch);
      ValueBox* box = slot(Combo2, size_t(i - 11)) = new ValueBox(*row, frame);
      place(box, col.left + kCheckW + col.caption_w, box_top, col.box_w, kBoxH);
      // Hidden rows are still built, so their indices stay filled.
      for (QWidget* w : {static_cast<QWidget*>(pick), static_cast<QWidget*>(caption), static_cast<QWidget*>(box)})
        w->setVisible(!row->hidden);
    }
  }
}

// The window as every opening finds it.
void frm_qt::start_state() {
  for (size_t i = 0; i < Check2.size(); ++i)
    if (Check2[i]) Check2[i]->setChecked(map_.starts_checked(int(i)));
  for (EnableBox* b : Check1)
    if (b) b->setCheckState(Qt::Unchecked);
  Option1[0]->setChecked(true);
  Label2[1]->hide();
}

frm_qt& frm_qt::load(const Model& model) {
  // A model without its own make function uses get. Otherwise get_made is handed a factory that
  // calls make.
  if (!model.qt->make) return get(model);
  return get_made([&] { return model.qt->make(model); });
}

void frm_qt::Form_Load() {
  move(0, 0);
  // The window moves to the top-left and appends yb_title in brackets to its title.
  setWindowTitle(windowTitle() + "[" + yb_title + "]");
  for (ValueBox* box : Combo2)
    if (box) box->start();
  // The button group as a whole has no place of its own, so no frame is drawn.
  int16_t depth = 2;
  int32_t style = 3;
  draw_3d(this, nullptr, depth, &style);
}

void frm_qt::Option1_Click() {
  // The last checked radio button wins, and preset 0 is used when none is checked.
  size_t chosen = 0;
  for (size_t k = 0; k < Option1.size(); ++k)
    if (Option1[k]->isChecked()) chosen = k;
  // Every existing selection box is set from the chosen preset, overwriting ticks made by hand.
  for (size_t i = 0; i < Check2.size(); ++i)
    if (Check2[i]) Check2[i]->setChecked(map_.presets[chosen].checks(int(i)));
}

void frm_qt::CurtButton2_Click() { close(); }

}  // namespace meter
