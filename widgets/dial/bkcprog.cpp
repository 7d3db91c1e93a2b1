/*
 * Implements the dial control as a widget that keeps its drawing settings in a DialFields record
 * and its window state in members of its own. One table of persisted rows drives new-instance
 * defaults, reading and writing; each step hands the row's member pointer to std::visit. Every
 * setter stores its value, may re-fit the circle, redraws when the change shows and emits
 * PropertyChanged under the stored key. Repaint renders the whole dial into the off-screen
 * surface_ with paint_dial, and paintEvent only fills the back colour, draws the sunken edge and
 * copies surface_ inside the border.
 */
#include "widgets/dial/bkcprog.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <variant>

#include "widgets/dial/dial_math.h"
#include "widgets/dial/dial_paint.h"
#include "widgets/dial/sys_color.h"
#include "widgets/draw/geometry.h"

namespace meter {

namespace {

// Every twips field is written as pixels times kTpp and read back through twips_to_px with the
// same factor.
constexpr double kTpp = kTwipsPerPixel;  // both axes
constexpr int32_t kButtonFace = int32_t(0x8000000Fu);
constexpr int32_t kButtonText = int32_t(0x80000012u);

// QFont::pointSizeF is -1 for a font sized in pixels; to_qfont skips any size of 0 or less, so
// such a font comes back with the size QFont(name) gives it.
StoredFont stored_font(const QFont& f) {
  return {f.family(), f.pointSizeF(), f.bold(), f.italic(), f.underline(), f.strikeOut()};
}

QFont to_qfont(const StoredFont& s) {
  QFont f(s.name);
  if (s.size > 0) f.setPointSizeF(s.size);
  f.setBold(s.bold);
  f.setItalic(s.italic);
  f.setUnderline(s.underline);
  f.setStrikeOut(s.strikethrough);
  return f;
}

// Fills the whole target size, ignoring aspect ratio, and returns RGB32. An empty target,
// including the invalid default QSize that picStretch_ holds before the first resize, gives a null
// image.
QImage stretched(const QImage& pic, QSize to) {
  if (to.isEmpty()) return QImage();
  return pic.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_RGB32);
}

// How a number is kept in the store: as it is, or a pixel value in twips (as a 64-bit or a
// 32-bit float).
enum class Kept { value, twips, twips_f32 };

// The window's font, which has no field of its own.
struct WindowFont {};

// Visitor helper: a single callable whose operator() overloads are those of all the lambdas passed
// in, so std::visit picks the lambda that matches the member-pointer type held in a row's slot.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

// paintEvent fills every pixel itself, so Qt need not clear the background first.
bkCProg::bkCProg(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Resolves a stored colour code to an RGB value against the application palette as it is at the
// time of the call.
uint32_t bkCProg::RealColor(int32_t c) const {
  return meter::RealColor(c, QGuiApplication::palette());
}

// Only the start, mid and end colours keep resolved copies in f_; their setters refresh one each,
// and this refreshes all three.
void bkCProg::RecheckColors() {
  f_.StartRGB = RealColor(f_.StartColor);
  f_.MidRGB = RealColor(f_.MidColor);
  f_.EndRGB = RealColor(f_.EndColor);
}

// Width and height less the border on both sides, never negative: a 50 by 40 control with Inset on
// gives 48 by 38, and a 1 by 1 one gives 0 by 0.
QSize bkCProg::inner_size() const {
  const int b = 2 * border_px();
  return QSize(std::max(0, width() - b), std::max(0, height() - b));
}

// The parent widget's font, or the application font when there is no parent; the Font property is
// read and written against it.
QFont bkCProg::container_font() const {
  return parentWidget() ? parentWidget()->font() : QApplication::font();
}

// The variant alternative held in slot selects which reader or writer handles the row. def is a
// double, so one column holds flags, colour codes, sizes and the float tick frequency, and every
// int32 colour code, negative ones included, converts back exactly.
struct bkCProg::Persisted {
  const char* key;
  std::variant<bool DialFields::*, int16_t DialFields::*, int32_t DialFields::*, float DialFields::*,
               int32_t bkCProg::*, bool bkCProg::*, QImage bkCProg::*, WindowFont>
      slot;
  double def;  // pixels for a value kept in twips; none for the font and the pictures
  Kept kept;
  int write_place;  // writing lists the keys in an order of their own
  bool at_init;     // a new instance takes the default; its geometry keeps what it has
};

// In reading order. The fields' *RGB, the stretched pictures and the mask follow from these.
const std::vector<bkCProg::Persisted>& bkCProg::persisted() {
  using K = Kept;
  // Each key appears once, and each write_place from 1 to 48 appears exactly once, so the sort in
  // the write step fixes a single order.
  static const std::vector<Persisted> rows = {
      {"Max", &DialFields::Max, 100, K::value, 2, true},
      {"Min", &DialFields::Min, 0, K::value, 1, true},
      {"Value", &DialFields::value, 50, K::value, 3, true},
      {"BackColor", &bkCProg::back_color_, kButtonFace, K::value, 4, false},
      {"StartColor", &DialFields::StartColor, 0xC0, K::value, 5, true},
      {"MidColor", &DialFields::MidColor, 0xFFFF, K::value, 6, true},
      {"EndColor", &DialFields::EndColor, 0xC000, K::value, 7, true},
      {"CircleColor", &DialFields::CircleColor, kButtonFace, K::value, 8, true},
      {"BorderColor", &DialFields::BorderColor, 0, K::value, 9, true},
      {"TextColor", &DialFields::TextColor, 0xFFFFFF, K::value, 10, true},
      {"NeedleColor", &DialFields::NeedleColor, kButtonText, K::value, 11, true},
      {"TextShadowColor", &DialFields::TextShadowColor, 0x808080, K::value, 12, true},
      {"TickColor", &DialFields::TickColor, 0, K::value, 13, true},
      {"MaskColor", &bkCProg::mask_color_, kButtonFace, K::value, 14, false},
      {"Tricolor", &DialFields::Tricolor, true, K::value, 15, true},
      {"Fade", &DialFields::Fade, false, K::value, 16, true},
      {"Border", &DialFields::ShowBorder, true, K::value, 17, true},
      {"Clockwise", &DialFields::Clockwise, true, K::value, 18, true},
      {"ShowZeroLine", &DialFields::ShowZeroLine, false, K::value, 19, true},
      {"Gradient", &DialFields::Gradient, true, K::value, 20, true},
      {"ShowValue", &DialFields::ShowValue, false, K::value, 21, true},
      {"TextShadow", &DialFields::TextShadow, false, K::value, 22, true},
      {"AutoSize", &DialFields::AutoSize, true, K::value, 23, true},
      {"ShowNeedle", &DialFields::ShowNeedle, false, K::value, 24, true},
      {"ShowArc", &DialFields::ShowArc, true, K::value, 25, true},
      {"ShowCircle", &DialFields::ShowCircle, true, K::value, 26, true},
      {"ShowValueAsPercent", &DialFields::ShowValueAsPercent, false, K::value, 27, true},
      {"OffsetAngle", &DialFields::OffsetAngle, 0, K::value, 29, true},
      {"Span", &DialFields::Span, 360, K::value, 30, true},
      {"BorderWidth", &DialFields::BorderWidth, 1, K::value, 31, true},
      {"TickSize", &DialFields::TickSize, 4, K::value, 32, true},
      {"TickFrequency", &DialFields::TickFrequency, 10.0, K::value, 33, true},
      {"TickWidth", &DialFields::TickWidth, 1, K::value, 34, true},
      {"XCenter", &DialFields::XCenter, 50, K::twips, 35, false},
      {"YCenter", &DialFields::YCenter, 50, K::twips, 36, false},
      {"Radius", &DialFields::Radius, 25, K::twips, 37, false},
      {"TextOffsetX", &DialFields::TextOffsetX, 0, K::twips, 38, true},
      {"TextOffsetY", &DialFields::TextOffsetY, 0, K::twips, 39, true},
      {"TextShadowXOffset", &DialFields::TextShadowXOffset, 1, K::twips_f32, 40, true},
      {"TextShadowYOffset", &DialFields::TextShadowYOffset, 1, K::twips_f32, 41, true},
      {"TickStyle", &DialFields::TickStyle, 0, K::value, 45, true},
      {"TickPosition", &DialFields::TickPosition, 0, K::value, 46, true},
      {"Font", WindowFont{}, 0, K::value, 42, false},
      {"Picture", &bkCProg::picBack_, 0, K::value, 43, false},
      {"MaskPicture", &bkCProg::picMask_, 0, K::value, 44, false},
      {"Inset", &bkCProg::inset_, false, K::value, 47, false},
      {"UseMask", &bkCProg::transparent_, false, K::value, 48, false},
      {"AutoMask", &DialFields::AutoMask, false, K::value, 28, true},
  };
  return rows;
}

// Sets from their defaults only the DialFields rows marked at_init. The window's own rows fall to
// the catch-all lambda, and XCenter, YCenter and Radius keep their current values. Afterwards it
// resolves the fade colours, takes the container's font and stretches any pictures.
void bkCProg::UserControl_InitProperties() {
  for (const Persisted& p : persisted()) {
    if (!p.at_init) continue;
    // A flag's default is true for any non-zero def; integer and float defaults are converted from
    // the double.
    std::visit(Overload{[&](bool DialFields::*m) { f_.*m = p.def != 0; },
                        [&](int16_t DialFields::*m) { f_.*m = int16_t(p.def); },
                        [&](int32_t DialFields::*m) { f_.*m = int32_t(p.def); },
                        [&](float DialFields::*m) { f_.*m = float(p.def); },
                        [](auto) {}},
               p.slot);
  }
  RecheckColors();
  setFont(container_font());
  StretchPictures();
}

// Reads every row with the row's default as the fallback. The derived state then follows in order:
// resolved colours, stretched pictures, the window mask, then a repaint request.
void bkCProg::UserControl_ReadProperties(const PropStore& s) {
  for (const Persisted& p : persisted()) {
    const QString key = QString::fromLatin1(p.key);
    // Defaults of twips rows are turned into twips before reading, so a missing key goes through
    // the same conversion as a stored one; XCenter, for example, falls back to 50 * kTpp twips.
    const auto px = [&](double stored) { return twips_to_px(stored, kTpp); };
    // A missing Font key falls back to the container's font, the same font a new instance takes.
    std::visit(Overload{[&](bool DialFields::*m) { f_.*m = s.read_flag(key, p.def != 0); },
                        [&](int16_t DialFields::*m) {
                          // The shadow offsets are stored as 32-bit floats in twips, and the pixel
                          // result is saturated into int16 range; other int16 rows are read as
                          // plain int16.
                          f_.*m = p.kept == Kept::twips_f32
                                      ? dial::saturate<int16_t>(px(s.read_f32(key, float(p.def * kTpp))))
                                      : s.read_i16(key, int16_t(p.def));
                        },
                        [&](int32_t DialFields::*m) {
                          // The centres, the radius and the text offsets are stored as 64-bit
                          // floats in twips and saturated to int32 after conversion; other int32
                          // rows are plain int32.
                          f_.*m = p.kept == Kept::twips ? dial::saturate<int32_t>(px(s.read_f64(key, p.def * kTpp)))
                                                        : s.read_i32(key, int32_t(p.def));
                        },
                        [&](float DialFields::*m) { f_.*m = s.read_f32(key, float(p.def)); },
                        [&](int32_t bkCProg::*m) { this->*m = s.read_i32(key, int32_t(p.def)); },
                        [&](bool bkCProg::*m) { this->*m = s.read_flag(key, p.def != 0); },
                        [&](QImage bkCProg::*m) { this->*m = s.read_picture(key); },
                        [&](WindowFont) { setFont(to_qfont(s.read_font(key, stored_font(container_font())))); }},
               p.slot);
  }
  RecheckColors();
  StretchPictures();
  apply_mask();
  update();
  // Read through its assignment, so reading ends with a repaint and the one change notice.
  set_AutoMask(f_.AutoMask);
}

// Writes the rows sorted by write_place rather than in table order, each with its current value
// and its default. Twips rows are converted by multiplying pixels by kTpp, the reverse of the read
// step, and the font is written against the container's font.
void bkCProg::UserControl_WriteProperties(PropStore& s) const {
  // The pointers point into the static table, so sorting them leaves the table in reading order
  // for the other steps.
  std::vector<const Persisted*> order;
  for (const Persisted& p : persisted()) order.push_back(&p);
  std::sort(order.begin(), order.end(),
            [](const Persisted* a, const Persisted* b) { return a->write_place < b->write_place; });
  for (const Persisted* p : order) {
    const QString key = QString::fromLatin1(p->key);
    std::visit(Overload{[&](bool DialFields::*m) { s.write_flag(key, f_.*m, p->def != 0); },
                        [&](int16_t DialFields::*m) {
                          if (p->kept == Kept::twips_f32)
                            s.write_f32(key, float((f_.*m) * kTpp), float(p->def * kTpp));
                          else
                            s.write_i16(key, f_.*m, int16_t(p->def));
                        },
                        [&](int32_t DialFields::*m) {
                          if (p->kept == Kept::twips)
                            s.write_f64(key, (f_.*m) * kTpp, p->def * kTpp);
                          else
                            s.write_i32(key, f_.*m, int32_t(p->def));
                        },
                        [&](float DialFields::*m) { s.write_f32(key, f_.*m, float(p->def)); },
                        [&](int32_t bkCProg::*m) { s.write_i32(key, this->*m, int32_t(p->def)); },
                        [&](bool bkCProg::*m) { s.write_flag(key, this->*m, p->def != 0); },
                        [&](QImage bkCProg::*m) { s.write_picture(key, this->*m); },
                        [&](WindowFont) { s.write_font(key, stored_font(font()), stored_font(container_font())); }},
               p->slot);
  }
}

// Fits the circle to the inner area: the centre sits at half the inner width and height, and the
// radius is the half of the shorter side, shrunk so that the border or outside ticks fit. Example:
// an inner area of 100 by 80 gives XCenter 50, YCenter 40 and Radius 40 before shrinking.
void bkCProg::SizeCircle() {
  const QSize in = inner_size();
  // The inner size goes to twips and back through twips_to_px before halving, the same conversion
  // a stored centre goes through when read.
  f_.YCenter = dial::saturate<int32_t>(twips_to_px(in.height() * kTpp, kTpp) / 2);
  f_.XCenter = dial::saturate<int32_t>(twips_to_px(in.width() * kTpp, kTpp) / 2);
  f_.Radius = width() > height() ? f_.YCenter : f_.XCenter;
  // Half the border width, rounded up from .5: BorderWidth 1 gives 1, 3 gives 2 and 4 gives 2.
  const int32_t h = dial::trunc_i32(f_.BorderWidth / 2.0 + 0.5);
  // Continuing with Radius 40, h 1 and TickSize 4: TickPosition 1 gives 36; TickPosition 2 gives
  // 38, since 4/2 exceeds 1; with no ticks the result is 39.
  if (f_.TickStyle != 0 && f_.TickPosition == 1 && f_.TickSize > h)
    f_.Radius -= f_.TickSize;
  else if (f_.TickStyle != 0 && f_.TickPosition == 2 && f_.TickSize / 2.0 > h)
    f_.Radius = dial::round_even(f_.Radius - f_.TickSize / 2.0);
  else
    f_.Radius -= h;
}

// Runs on every resize. It re-fits the circle when AutoSize is on, records the inner size as the
// stretch size through the same twips round trip, stretches any loaded picture again and redraws
// the surface at the new size.
void bkCProg::UserControl_Resize() {
  if (f_.AutoSize) SizeCircle();
  const QSize in = inner_size();
  picStretch_ = QSize(int(twips_to_px(in.width() * kTpp, kTpp)),
                      int(twips_to_px(in.height() * kTpp, kTpp)));
  if (!picMask_.isNull() || !picBack_.isNull()) StretchPictures();
  Repaint();
}

void bkCProg::resizeEvent(QResizeEvent*) { UserControl_Resize(); }

// Stretches each loaded picture to picStretch_; a new stretched mask also rebuilds the window
// mask. A picture that is not loaded keeps its last stretched image.
void bkCProg::StretchPictures() {
  if (!picBack_.isNull()) back_pic_ = stretched(picBack_, picStretch_);
  if (!picMask_.isNull()) {
    mask_pic_ = stretched(picMask_, picStretch_);
    apply_mask();
  }
}

// The border is added on both sides, so the inner area matches the picture's pixels: a 200 by 198
// picture with Inset on gives a 202 by 200 control.
void bkCProg::AutoSizeToPicture() {
  if (picBack_.isNull()) return;
  const int b = 2 * border_px();
  resize(picBack_.width() + b, picBack_.height() + b);
}

// The window mask is cleared unless UseMask is on and a stretched mask picture exists. Otherwise
// the region comes from testing each mask pixel against MaskColor resolved through the palette,
// shifted past the border. With Inset on, the border ring is added so that the sunken edge stays
// in the shown region.
void bkCProg::apply_mask() {
  if (!transparent_ || mask_pic_.isNull()) {
    clearMask();
    return;
  }
  // The region of the pixels that do not have the mask colour.
  const QRgb key = to_qcolor(RealColor(mask_color_)).rgb();
  QRegion region(QBitmap::fromImage(mask_pic_.convertToFormat(QImage::Format_RGB32)
                                        .createMaskFromColor(key, Qt::MaskInColor)));
  const int b = border_px();
  region.translate(b, b);
  if (inset_) region += QRegion(rect()).subtracted(QRegion(rect().adjusted(b, b, -b, -b)));
  // An empty region would clear the mask; a point off the control keeps all of it see-through.
  setMask(region.isEmpty() ? QRegion(-1, -1, 1, 1) : region);
}

// Draws the whole dial into surface_, allocating it again only when the inner size changes (a null
// image for an empty size). With AutoMask on, the background picture is cleared before drawing;
// the fresh surface then becomes both mask and background picture, and the window mask is rebuilt
// from it.
void bkCProg::Repaint() {
  if (f_.AutoMask) back_pic_ = QImage();
  const QSize in = inner_size();
  if (surface_.size() != in) surface_ = in.isEmpty() ? QImage() : QImage(in, QImage::Format_RGB32);
  paint_dial(surface_, f_, {back_color_, back_pic_, font(), QGuiApplication::palette()});
  if (f_.AutoMask) {
    mask_pic_ = surface_;
    back_pic_ = surface_;
    apply_mask();
  }
  update();
}

// Paints in layers: the back colour over the whole control, the two-colour sunken edge when Inset
// is on, then surface_ offset by the border width of 0 or 1.
void bkCProg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), to_qcolor(RealColor(back_color_)));
  if (inset_) {
    // Sunken: shadow above and left, light below and right.
    const QRect r = rect();
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
  }
  p.drawImage(border_px(), border_px(), surface_);
}

// Repaint is virtual, so a subclass's redraw runs here; the notice is sent whether or not anything
// was redrawn.
void bkCProg::changed(const char* key, bool visible) {
  if (visible) Repaint();
  emit PropertyChanged(key);
}

template <typename T>
void bkCProg::set_field(T& field, const T& v, const char* key, bool visible) {
  field = v;
  changed(key, visible);
}

// The value is stored before SizeCircle runs, so the circle is fitted to it before any redraw.
template <typename T>
void bkCProg::set_sizing_field(T& field, const T& v, const char* key, bool visible) {
  field = v;
  if (f_.AutoSize) SizeCircle();
  changed(key, visible);
}

// Mask state changes only the window's shape; the surface stays as drawn.
template <typename T>
void bkCProg::set_mask_field(T& field, const T& v, const char* key) {
  field = v;
  apply_mask();
  emit PropertyChanged(key);
}

// The field is stored before the other setter runs, so that setter's repaint already shows this
// mark hidden. Example: set_ShowArc(false) stores false and calls set_ShowNeedle(true), which
// repaints and sends ShowNeedle; ShowArc is then sent without a second repaint. Showing a mark
// never touches the other one.
void bkCProg::show_mark(bool& field, bool v, void (bkCProg::*show_other)(bool), const char* key) {
  field = v;
  if (!v) (this->*show_other)(true);
  changed(key, v);
}

// Turning AutoMask on ties the mask colour to the back colour and switches see-through mode on;
// turning it off leaves both unchanged. It always redraws, so with AutoMask on Repaint rebuilds
// the mask from the new surface.
void bkCProg::set_AutoMask(bool v) {
  if (v) {
    mask_color_ = back_color_;
    transparent_ = true;
  }
  set_field(f_.AutoMask, v, "AutoMask");
}

// Redraws only when switched on, after SizeCircle has fitted the circle; switching it off keeps
// the current centre and radius.
void bkCProg::set_AutoSize(bool v) { set_sizing_field(f_.AutoSize, v, "AutoSize", v); }

// While AutoMask is on, the mask colour follows the back colour, keeping the pair that
// set_AutoMask tied together.
void bkCProg::set_BackColor(int32_t c) {
  if (f_.AutoMask) mask_color_ = c;
  set_field(back_color_, c, "BackColor");
}

void bkCProg::set_BorderColor(int32_t c) {
  set_field(f_.BorderColor, c, "BorderColor", f_.ShowBorder);
}

// Clamped to between 1 and Radius - 1, computed in 64 bits so that Radius - 1 cannot overflow.
// With Radius 10, 0 gives 1 and 15 gives 9; with Radius 1, 5 gives 0, which is then raised to 1.
void bkCProg::set_BorderWidth(int16_t v) {
  int64_t w = v;
  if (w < 1)
    w = 1;
  else if (w >= f_.Radius)
    w = int64_t(f_.Radius) - 1;
  // A Radius below 2 leaves no room: 1.
  set_sizing_field(f_.BorderWidth, int16_t(std::max<int64_t>(w, 1)), "BorderWidth", f_.ShowBorder);
}

void bkCProg::set_CircleColor(int32_t c) {
  set_field(f_.CircleColor, c, "CircleColor", f_.ShowCircle);
}

void bkCProg::set_Clockwise(bool v) { set_field(f_.Clockwise, v, "Clockwise"); }

// The resolved colour is stored before set_field repaints, so the redraw uses it; the redraw
// happens only when Gradient or Fade is on.
void bkCProg::set_EndColor(int32_t c) {
  f_.EndRGB = RealColor(c);
  set_field(f_.EndColor, c, "EndColor", f_.Gradient || f_.Fade);
}

void bkCProg::set_Fade(bool v) { set_field(f_.Fade, v, "Fade"); }

void bkCProg::set_Font(const QFont& v) {
  setFont(v);
  changed("Font", true);
}

void bkCProg::set_Gradient(bool v) { set_field(f_.Gradient, v, "Gradient"); }

void bkCProg::set_Inset(bool v) {
  update();  // the sunken border is drawn on the window, not on the surface
  set_mask_field(inset_, v, "Inset");
}

void bkCProg::set_MaskColor(int32_t c) { set_mask_field(mask_color_, c, "MaskColor"); }

// A null picture drops the stretched mask, and apply_mask then clears the window mask; a real
// picture is stretched, and StretchPictures rebuilds the mask. The control always redraws.
void bkCProg::set_MaskPicture(const QImage& pic) {
  picMask_ = pic;
  if (!picMask_.isNull()) {
    StretchPictures();
  } else {
    mask_pic_ = QImage();
    apply_mask();
  }
  changed("MaskPicture", true);
}

void bkCProg::set_Max(int32_t v) { set_field(f_.Max, v, "Max"); }

void bkCProg::set_MidColor(int32_t c) {
  f_.MidRGB = RealColor(c);
  set_field(f_.MidColor, c, "MidColor", f_.Tricolor && (f_.Fade || f_.Gradient));
}

// Through this setter a negative minimum becomes 0.
void bkCProg::set_Min(int32_t v) { set_field(f_.Min, std::max(v, 0), "Min"); }

void bkCProg::set_NeedleColor(int32_t c) {
  set_field(f_.NeedleColor, c, "NeedleColor", f_.ShowNeedle);
}

// Brought into 0..359. The C++ % operator keeps the sign, hence the correction: -90 gives 270 and
// 725 gives 5.
void bkCProg::set_OffsetAngle(int32_t v) {
  v %= 360;
  if (v < 0) v += 360;
  set_field(f_.OffsetAngle, v, "OffsetAngle");
}

// A null picture drops the stretched background and leaves the window mask as it is.
void bkCProg::set_Picture(const QImage& pic) {
  picBack_ = pic;
  if (!picBack_.isNull())
    StretchPictures();
  else
    back_pic_ = QImage();
  changed("Picture", true);
}

void bkCProg::set_Radius(int32_t v) { set_field(f_.Radius, v, "Radius"); }

void bkCProg::set_ShowArc(bool v) { show_mark(f_.ShowArc, v, &bkCProg::set_ShowNeedle, "ShowArc"); }

void bkCProg::set_ShowBorder(bool v) { set_field(f_.ShowBorder, v, "Border"); }

void bkCProg::set_ShowCircle(bool v) { set_field(f_.ShowCircle, v, "ShowCircle"); }

void bkCProg::set_ShowNeedle(bool v) {
  show_mark(f_.ShowNeedle, v, &bkCProg::set_ShowArc, "ShowNeedle");
}

void bkCProg::set_ShowValue(bool v) { set_field(f_.ShowValue, v, "ShowValue"); }

// Showing the value as a percent also turns ShowValue on, and because this happens before the
// call, the redraw test sees it.
void bkCProg::set_ShowValueAsPercent(bool v) {
  if (v) f_.ShowValue = true;
  set_field(f_.ShowValueAsPercent, v, "ShowValueAsPercent", f_.ShowValue);
}

void bkCProg::set_ShowZeroLine(bool v) {
  set_field(f_.ShowZeroLine, v, "ShowZeroLine", f_.value == f_.Min);
}

// Negative spans wrap into 0..359 and spans above 360 into 1..360; anything below 45 is then
// raised to 45. So -90 gives 270, 720 gives 360, 361 gives 1 and then 45, and 30 gives 45.
void bkCProg::set_Span(int32_t v) {
  int64_t s = v;
  if (s < 0) s = (s % 360 + 360) % 360;
  if (s > 360) s = (s - 1) % 360 + 1;
  set_field(f_.Span, int32_t(std::max<int64_t>(s, 45)), "Span");
}

void bkCProg::set_StartColor(int32_t c) {
  f_.StartRGB = RealColor(c);
  set_field(f_.StartColor, c, "StartColor");
}

void bkCProg::set_TextColor(int32_t c) { set_field(f_.TextColor, c, "TextColor", f_.ShowValue); }

void bkCProg::set_TextOffsetX(int32_t v) {
  set_field(f_.TextOffsetX, v, "TextOffsetX", f_.ShowValue);
}

void bkCProg::set_TextOffsetY(int32_t v) {
  set_field(f_.TextOffsetY, v, "TextOffsetY", f_.ShowValue);
}

void bkCProg::set_TextShadow(bool v) { set_field(f_.TextShadow, v, "TextShadow", f_.ShowValue); }

void bkCProg::set_TextShadowColor(int32_t c) {
  set_field(f_.TextShadowColor, c, "TextShadowColor", f_.ShowValue && f_.TextShadow);
}

void bkCProg::set_TextShadowXOffset(int16_t v) {
  set_field(f_.TextShadowXOffset, v, "TextShadowXOffset", f_.ShowValue && f_.TextShadow);
}

void bkCProg::set_TextShadowYOffset(int16_t v) {
  set_field(f_.TextShadowYOffset, v, "TextShadowYOffset", f_.ShowValue && f_.TextShadow);
}

void bkCProg::set_TickColor(int32_t c) {
  set_field(f_.TickColor, c, "TickColor", f_.TickStyle != 0);
}

void bkCProg::set_TickFrequency(float v) {
  set_field(f_.TickFrequency, v, "TickFrequency", f_.TickStyle != 0);
}

void bkCProg::set_TickPosition(int32_t v) {
  set_sizing_field(f_.TickPosition, v, "TickPosition", f_.TickStyle != 0);
}

void bkCProg::set_TickSize(int16_t v) {
  set_sizing_field(f_.TickSize, v, "TickSize", f_.TickStyle != 0);
}

void bkCProg::set_TickStyle(int32_t v) { set_sizing_field(f_.TickStyle, v, "TickStyle", true); }

void bkCProg::set_TickWidth(int16_t v) {
  set_field(f_.TickWidth, std::max<int16_t>(v, 1), "TickWidth", f_.TickStyle != 0);
}

void bkCProg::set_Tricolor(bool v) {
  set_field(f_.Tricolor, v, "Tricolor", f_.Fade || f_.Gradient);
}

// While AutoMask is on, see-through mode stays on whatever is passed.
void bkCProg::set_UseMask(bool v) { set_mask_field(transparent_, v || f_.AutoMask, "UseMask"); }

// With Min 0 and Max 100, -5 stores 0 and 150 stores 100; the Min test comes first.
void bkCProg::set_value(int32_t v) {
  // Not std::clamp: Max may lie below Min, and then Max wins.
  if (v < f_.Min)
    v = f_.Min;
  else if (v > f_.Max)
    v = f_.Max;
  set_field(f_.value, v, "Value");
}

// With AutoSize on, the next resize or sizing setter runs SizeCircle, which replaces this value.
void bkCProg::set_XCenter(int32_t v) { set_field(f_.XCenter, v, "XCenter"); }

void bkCProg::set_YCenter(int32_t v) { set_field(f_.YCenter, v, "YCenter"); }

}  // namespace meter
