#include "widgets/dial/bkcprog.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QRegion>
#include <algorithm>

#include "widgets/dial/dial_math.h"
#include "widgets/dial/dial_paint.h"
#include "widgets/dial/sys_color.h"
#include "widgets/draw/geometry.h"

namespace meter {

namespace {

constexpr double kTpp = kTwipsPerPixel;  // both axes
constexpr int32_t kButtonFace = int32_t(0x8000000Fu);
constexpr int32_t kButtonText = int32_t(0x80000012u);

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

// A pixel value stored in twips.
int64_t read_px(const PropStore& s, const QString& key, int32_t def_px) {
  return twips_to_px(s.read_f64(key, def_px * kTpp), kTpp);
}
int64_t read_px_f32(const PropStore& s, const QString& key, int32_t def_px) {
  return twips_to_px(s.read_f32(key, float(def_px * kTpp)), kTpp);
}
void write_px(PropStore& s, const QString& key, int32_t px, int32_t def_px) {
  s.write_f64(key, px * kTpp, def_px * kTpp);
}
void write_px_f32(PropStore& s, const QString& key, int32_t px, int32_t def_px) {
  s.write_f32(key, float(px * kTpp), float(def_px * kTpp));
}

QImage stretched(const QImage& pic, QSize to) {
  if (to.isEmpty()) return QImage();
  return pic.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

bkCProg::bkCProg(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

uint32_t bkCProg::RealColor(int32_t c) const {
  return meter::RealColor(c, QGuiApplication::palette());
}

void bkCProg::RecheckColors() {
  f_.StartRGB = RealColor(f_.StartColor);
  f_.MidRGB = RealColor(f_.MidColor);
  f_.EndRGB = RealColor(f_.EndColor);
}

QSize bkCProg::inner_size() const {
  const int b = 2 * border_px();
  return QSize(std::max(0, width() - b), std::max(0, height() - b));
}

QFont bkCProg::container_font() const {
  return parentWidget() ? parentWidget()->font() : QApplication::font();
}

void bkCProg::UserControl_InitProperties() {
  f_.Min = 0;
  f_.Max = 100;
  f_.value = 50;
  f_.StartColor = 0xC0;
  f_.MidColor = 0xFFFF;
  f_.EndColor = 0xC000;
  f_.EndRGB = 0xC000;
  f_.CircleColor = kButtonFace;
  f_.BorderColor = 0;
  f_.NeedleColor = kButtonText;
  f_.Tricolor = f_.ShowBorder = f_.Clockwise = f_.Gradient = true;
  f_.AutoSize = f_.ShowArc = f_.ShowCircle = true;
  f_.TickColor = 0;
  f_.TextColor = 0xFFFFFF;
  f_.StartRGB = 0xC0;
  f_.TextShadowColor = 0x808080;
  f_.MidRGB = 0xFFFF;
  f_.Fade = f_.ShowZeroLine = f_.ShowValue = f_.TextShadow = false;
  f_.ShowNeedle = f_.ShowValueAsPercent = f_.AutoMask = false;
  f_.OffsetAngle = 0;
  f_.Span = 360;
  f_.BorderWidth = 1;
  f_.TickSize = 4;
  f_.TickFrequency = 10.0f;
  f_.TickWidth = 1;
  f_.TextOffsetX = f_.TextOffsetY = 0;
  f_.TextShadowXOffset = f_.TextShadowYOffset = 1;
  f_.TickStyle = 0;
  f_.TickPosition = 0;
  setFont(container_font());
  StretchPictures();
}

void bkCProg::UserControl_ReadProperties(const PropStore& s) {
  f_.Max = s.read_i32("Max", 100);
  f_.Min = s.read_i32("Min", 0);
  f_.value = s.read_i32("Value", 50);
  back_color_ = s.read_i32("BackColor", kButtonFace);
  f_.StartColor = s.read_i32("StartColor", 0xC0);
  f_.MidColor = s.read_i32("MidColor", 0xFFFF);
  f_.EndColor = s.read_i32("EndColor", 0xC000);
  f_.CircleColor = s.read_i32("CircleColor", kButtonFace);
  f_.BorderColor = s.read_i32("BorderColor", 0);
  f_.TextColor = s.read_i32("TextColor", 0xFFFFFF);
  f_.NeedleColor = s.read_i32("NeedleColor", kButtonText);
  f_.TextShadowColor = s.read_i32("TextShadowColor", 0x808080);
  f_.TickColor = s.read_i32("TickColor", 0);
  mask_color_ = s.read_i32("MaskColor", kButtonFace);

  RecheckColors();

  f_.Tricolor = s.read_flag("Tricolor", true);
  f_.Fade = s.read_flag("Fade", false);
  f_.ShowBorder = s.read_flag("Border", true);
  f_.Clockwise = s.read_flag("Clockwise", true);
  f_.ShowZeroLine = s.read_flag("ShowZeroLine", false);
  f_.Gradient = s.read_flag("Gradient", true);
  f_.ShowValue = s.read_flag("ShowValue", false);
  f_.TextShadow = s.read_flag("TextShadow", false);
  f_.AutoSize = s.read_flag("AutoSize", true);
  f_.ShowNeedle = s.read_flag("ShowNeedle", false);
  f_.ShowArc = s.read_flag("ShowArc", true);
  f_.ShowCircle = s.read_flag("ShowCircle", true);
  f_.ShowValueAsPercent = s.read_flag("ShowValueAsPercent", false);
  f_.OffsetAngle = s.read_i32("OffsetAngle", 0);
  f_.Span = s.read_i32("Span", 360);
  f_.BorderWidth = s.read_i16("BorderWidth", 1);
  f_.TickSize = s.read_i16("TickSize", 4);
  f_.TickFrequency = s.read_f32("TickFrequency", 10.0f);
  f_.TickWidth = s.read_i16("TickWidth", 1);

  f_.XCenter = dial::saturate<int32_t>(read_px(s, "XCenter", 50));
  f_.YCenter = dial::saturate<int32_t>(read_px(s, "YCenter", 50));
  f_.Radius = dial::saturate<int32_t>(read_px(s, "Radius", 25));
  f_.TextOffsetX = dial::saturate<int32_t>(read_px(s, "TextOffsetX", 0));
  f_.TextOffsetY = dial::saturate<int32_t>(read_px(s, "TextOffsetY", 0));
  f_.TextShadowXOffset = dial::saturate<int16_t>(read_px_f32(s, "TextShadowXOffset", 1));
  f_.TextShadowYOffset = dial::saturate<int16_t>(read_px_f32(s, "TextShadowYOffset", 1));

  f_.TickStyle = s.read_i32("TickStyle", 0);
  f_.TickPosition = s.read_i32("TickPosition", 0);
  setFont(to_qfont(s.read_font("Font", stored_font(container_font()))));
  picBack_ = s.read_picture("Picture");
  picMask_ = s.read_picture("MaskPicture");
  StretchPictures();

  inset_ = s.read_flag("Inset", false);
  transparent_ = s.read_flag("UseMask", false);
  apply_mask();
  update();

  set_AutoMask(s.read_flag("AutoMask", false));
}

void bkCProg::UserControl_WriteProperties(PropStore& s) const {
  s.write_i32("Min", f_.Min, 0);
  s.write_i32("Max", f_.Max, 100);
  s.write_i32("Value", f_.value, 50);
  s.write_i32("BackColor", back_color_, kButtonFace);
  s.write_i32("StartColor", f_.StartColor, 0xC0);
  s.write_i32("MidColor", f_.MidColor, 0xFFFF);
  s.write_i32("EndColor", f_.EndColor, 0xC000);
  s.write_i32("CircleColor", f_.CircleColor, kButtonFace);
  s.write_i32("BorderColor", f_.BorderColor, 0);
  s.write_i32("TextColor", f_.TextColor, 0xFFFFFF);
  s.write_i32("NeedleColor", f_.NeedleColor, kButtonText);
  s.write_i32("TextShadowColor", f_.TextShadowColor, 0x808080);
  s.write_i32("TickColor", f_.TickColor, 0);
  s.write_i32("MaskColor", mask_color_, kButtonFace);
  s.write_flag("Tricolor", f_.Tricolor, true);
  s.write_flag("Fade", f_.Fade, false);
  s.write_flag("Border", f_.ShowBorder, true);
  s.write_flag("Clockwise", f_.Clockwise, true);
  s.write_flag("ShowZeroLine", f_.ShowZeroLine, false);
  s.write_flag("Gradient", f_.Gradient, true);
  s.write_flag("ShowValue", f_.ShowValue, false);
  s.write_flag("TextShadow", f_.TextShadow, false);
  s.write_flag("AutoSize", f_.AutoSize, true);
  s.write_flag("ShowNeedle", f_.ShowNeedle, false);
  s.write_flag("ShowArc", f_.ShowArc, true);
  s.write_flag("ShowCircle", f_.ShowCircle, true);
  s.write_flag("ShowValueAsPercent", f_.ShowValueAsPercent, false);
  s.write_flag("AutoMask", f_.AutoMask, false);
  s.write_i32("OffsetAngle", f_.OffsetAngle, 0);
  s.write_i32("Span", f_.Span, 360);
  s.write_i16("BorderWidth", f_.BorderWidth, 1);
  s.write_i16("TickSize", f_.TickSize, 4);
  s.write_f32("TickFrequency", f_.TickFrequency, 10.0f);
  s.write_i16("TickWidth", f_.TickWidth, 1);
  write_px(s, "XCenter", f_.XCenter, 50);
  write_px(s, "YCenter", f_.YCenter, 50);
  write_px(s, "Radius", f_.Radius, 25);
  write_px(s, "TextOffsetX", f_.TextOffsetX, 0);
  write_px(s, "TextOffsetY", f_.TextOffsetY, 0);
  write_px_f32(s, "TextShadowXOffset", f_.TextShadowXOffset, 1);
  write_px_f32(s, "TextShadowYOffset", f_.TextShadowYOffset, 1);
  s.write_font("Font", stored_font(font()), stored_font(container_font()));
  s.write_picture("Picture", picBack_);
  s.write_picture("MaskPicture", picMask_);
  s.write_i32("TickStyle", f_.TickStyle, 0);
  s.write_i32("TickPosition", f_.TickPosition, 0);
  s.write_flag("Inset", inset_, false);
  s.write_flag("UseMask", transparent_, false);
}

void bkCProg::SizeCircle() {
  const QSize in = inner_size();
  f_.YCenter = dial::saturate<int32_t>(twips_to_px(in.height() * kTpp, kTpp) / 2);
  f_.XCenter = dial::saturate<int32_t>(twips_to_px(in.width() * kTpp, kTpp) / 2);
  f_.Radius = width() > height() ? f_.YCenter : f_.XCenter;
  const int32_t h = dial::trunc_i32(f_.BorderWidth / 2.0 + 0.5);
  if (f_.TickStyle != 0 && f_.TickPosition == 1 && f_.TickSize > h)
    f_.Radius -= f_.TickSize;
  else if (f_.TickStyle != 0 && f_.TickPosition == 2 && f_.TickSize / 2.0 > h)
    f_.Radius = dial::round_even(f_.Radius - f_.TickSize / 2.0);
  else
    f_.Radius -= h;
}

void bkCProg::UserControl_Resize() {
  if (f_.AutoSize) SizeCircle();
  const QSize in = inner_size();
  picStretch_ = QSize(int(twips_to_px(in.width() * kTpp, kTpp)),
                      int(twips_to_px(in.height() * kTpp, kTpp)));
  if (!picMask_.isNull() || !picBack_.isNull()) StretchPictures();
  Repaint();
}

void bkCProg::resizeEvent(QResizeEvent*) { UserControl_Resize(); }

void bkCProg::StretchPictures() {
  if (!picBack_.isNull()) back_pic_ = stretched(picBack_, picStretch_);
  if (!picMask_.isNull()) {
    mask_pic_ = stretched(picMask_, picStretch_);
    apply_mask();
  }
}

void bkCProg::AutoSizeToPicture() {
  if (picBack_.isNull()) return;
  const int b = 2 * border_px();
  resize(picBack_.width() + b, picBack_.height() + b);
}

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

void bkCProg::changed(const char* key, bool visible) {
  if (visible) Repaint();
  emit PropertyChanged(key);
}

template <typename T>
void bkCProg::set_field(T& field, const T& v, const char* key, bool visible) {
  field = v;
  changed(key, visible);
}

template <typename T>
void bkCProg::set_sizing_field(T& field, const T& v, const char* key, bool visible) {
  field = v;
  if (f_.AutoSize) SizeCircle();
  changed(key, visible);
}

template <typename T>
void bkCProg::set_mask_field(T& field, const T& v, const char* key) {
  field = v;
  apply_mask();
  emit PropertyChanged(key);
}

void bkCProg::show_mark(bool& field, bool v, void (bkCProg::*show_other)(bool), const char* key) {
  field = v;
  if (!v) (this->*show_other)(true);
  changed(key, v);
}

void bkCProg::set_AutoMask(bool v) {
  if (v) {
    mask_color_ = back_color_;
    transparent_ = true;
  }
  set_field(f_.AutoMask, v, "AutoMask");
}

void bkCProg::set_AutoSize(bool v) { set_sizing_field(f_.AutoSize, v, "AutoSize", v); }

void bkCProg::set_BackColor(int32_t c) {
  if (f_.AutoMask) mask_color_ = c;
  set_field(back_color_, c, "BackColor");
}

void bkCProg::set_BorderColor(int32_t c) {
  set_field(f_.BorderColor, c, "BorderColor", f_.ShowBorder);
}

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

void bkCProg::set_Min(int32_t v) { set_field(f_.Min, std::max(v, 0), "Min"); }

void bkCProg::set_NeedleColor(int32_t c) {
  set_field(f_.NeedleColor, c, "NeedleColor", f_.ShowNeedle);
}

void bkCProg::set_OffsetAngle(int32_t v) {
  v %= 360;
  if (v < 0) v += 360;
  set_field(f_.OffsetAngle, v, "OffsetAngle");
}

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

void bkCProg::set_ShowValueAsPercent(bool v) {
  if (v) f_.ShowValue = true;
  set_field(f_.ShowValueAsPercent, v, "ShowValueAsPercent", f_.ShowValue);
}

void bkCProg::set_ShowZeroLine(bool v) {
  set_field(f_.ShowZeroLine, v, "ShowZeroLine", f_.value == f_.Min);
}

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

void bkCProg::set_UseMask(bool v) { set_mask_field(transparent_, v || f_.AutoMask, "UseMask"); }

void bkCProg::set_value(int32_t v) {
  // Not std::clamp: Max may lie below Min, and then Max wins.
  if (v < f_.Min)
    v = f_.Min;
  else if (v > f_.Max)
    v = f_.Max;
  set_field(f_.value, v, "Value");
}

void bkCProg::set_XCenter(int32_t v) { set_field(f_.XCenter, v, "XCenter"); }

void bkCProg::set_YCenter(int32_t v) { set_field(f_.YCenter, v, "YCenter"); }

}  // namespace meter
