#include "widgets/dial/bkcprog.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <limits>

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

template <typename T>
T saturate(int64_t v) {
  return T(std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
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

  f_.XCenter = saturate<int32_t>(read_px(s, "XCenter", 50));
  f_.YCenter = saturate<int32_t>(read_px(s, "YCenter", 50));
  f_.Radius = saturate<int32_t>(read_px(s, "Radius", 25));
  f_.TextOffsetX = saturate<int32_t>(read_px(s, "TextOffsetX", 0));
  f_.TextOffsetY = saturate<int32_t>(read_px(s, "TextOffsetY", 0));
  f_.TextShadowXOffset = saturate<int16_t>(read_px_f32(s, "TextShadowXOffset", 1));
  f_.TextShadowYOffset = saturate<int16_t>(read_px_f32(s, "TextShadowYOffset", 1));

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
  f_.YCenter = saturate<int32_t>(twips_to_px(in.height() * kTpp, kTpp) / 2);
  f_.XCenter = saturate<int32_t>(twips_to_px(in.width() * kTpp, kTpp) / 2);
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

void bkCProg::repaint_if(bool visible) {
  if (visible) Repaint();
}

void bkCProg::set_AutoMask(bool v) {
  f_.AutoMask = v;
  if (v) {
    mask_color_ = back_color_;
    transparent_ = true;
  }
  Repaint();
  emit PropertyChanged("AutoMask");
}

void bkCProg::set_AutoSize(bool v) {
  f_.AutoSize = v;
  if (v) {
    SizeCircle();
    Repaint();
  }
  emit PropertyChanged("AutoSize");
}

void bkCProg::set_BackColor(int32_t c) {
  back_color_ = c;
  if (f_.AutoMask) mask_color_ = c;
  Repaint();
  emit PropertyChanged("BackColor");
}

void bkCProg::set_BorderColor(int32_t c) {
  f_.BorderColor = c;
  repaint_if(f_.ShowBorder);
  emit PropertyChanged("BorderColor");
}

void bkCProg::set_BorderWidth(int16_t v) {
  int64_t w = v;
  if (w < 1)
    w = 1;
  else if (w >= f_.Radius)
    w = int64_t(f_.Radius) - 1;
  f_.BorderWidth = int16_t(std::max<int64_t>(w, 1));  // a Radius below 2 leaves no room: 1
  if (f_.AutoSize) SizeCircle();
  repaint_if(f_.ShowBorder);
  emit PropertyChanged("BorderWidth");
}

void bkCProg::set_CircleColor(int32_t c) {
  f_.CircleColor = c;
  repaint_if(f_.ShowCircle);
  emit PropertyChanged("CircleColor");
}

void bkCProg::set_Clockwise(bool v) {
  f_.Clockwise = v;
  Repaint();
  emit PropertyChanged("Clockwise");
}

void bkCProg::set_EndColor(int32_t c) {
  f_.EndColor = c;
  f_.EndRGB = RealColor(c);
  repaint_if(f_.Gradient || f_.Fade);
  emit PropertyChanged("EndColor");
}

void bkCProg::set_Fade(bool v) {
  f_.Fade = v;
  Repaint();
  emit PropertyChanged("Fade");
}

void bkCProg::set_Font(const QFont& v) {
  setFont(v);
  Repaint();
  emit PropertyChanged("Font");
}

void bkCProg::set_Gradient(bool v) {
  f_.Gradient = v;
  Repaint();
  emit PropertyChanged("Gradient");
}

void bkCProg::set_Inset(bool v) {
  inset_ = v;
  apply_mask();
  update();
  emit PropertyChanged("Inset");
}

void bkCProg::set_MaskColor(int32_t c) {
  mask_color_ = c;
  apply_mask();
  emit PropertyChanged("MaskColor");
}

void bkCProg::set_MaskPicture(const QImage& pic) {
  picMask_ = pic;
  if (!picMask_.isNull()) {
    StretchPictures();
  } else {
    mask_pic_ = QImage();
    apply_mask();
  }
  Repaint();
  emit PropertyChanged("MaskPicture");
}

void bkCProg::set_Max(int32_t v) {
  f_.Max = v;
  Repaint();
  emit PropertyChanged("Max");
}

void bkCProg::set_MidColor(int32_t c) {
  f_.MidColor = c;
  f_.MidRGB = RealColor(c);
  repaint_if(f_.Tricolor && (f_.Fade || f_.Gradient));
  emit PropertyChanged("MidColor");
}

void bkCProg::set_Min(int32_t v) {
  f_.Min = std::max(v, 0);
  Repaint();
  emit PropertyChanged("Min");
}

void bkCProg::set_NeedleColor(int32_t c) {
  f_.NeedleColor = c;
  repaint_if(f_.ShowNeedle);
  emit PropertyChanged("NeedleColor");
}

void bkCProg::set_OffsetAngle(int32_t v) {
  v %= 360;
  if (v < 0) v += 360;
  f_.OffsetAngle = v;
  Repaint();
  emit PropertyChanged("OffsetAngle");
}

void bkCProg::set_Picture(const QImage& pic) {
  picBack_ = pic;
  if (!picBack_.isNull())
    StretchPictures();
  else
    back_pic_ = QImage();
  Repaint();
  emit PropertyChanged("Picture");
}

void bkCProg::set_Radius(int32_t v) {
  f_.Radius = v;
  Repaint();
  emit PropertyChanged("Radius");
}

void bkCProg::set_ShowArc(bool v) {
  f_.ShowArc = v;
  if (v)
    Repaint();
  else
    set_ShowNeedle(true);
  emit PropertyChanged("ShowArc");
}

void bkCProg::set_ShowBorder(bool v) {
  f_.ShowBorder = v;
  Repaint();
  emit PropertyChanged("Border");
}

void bkCProg::set_ShowCircle(bool v) {
  f_.ShowCircle = v;
  Repaint();
  emit PropertyChanged("ShowCircle");
}

void bkCProg::set_ShowNeedle(bool v) {
  f_.ShowNeedle = v;
  if (v)
    Repaint();
  else
    set_ShowArc(true);
  emit PropertyChanged("ShowNeedle");
}

void bkCProg::set_ShowValue(bool v) {
  f_.ShowValue = v;
  Repaint();
  emit PropertyChanged("ShowValue");
}

void bkCProg::set_ShowValueAsPercent(bool v) {
  f_.ShowValueAsPercent = v;
  if (v) f_.ShowValue = true;
  repaint_if(f_.ShowValue);
  emit PropertyChanged("ShowValueAsPercent");
}

void bkCProg::set_ShowZeroLine(bool v) {
  f_.ShowZeroLine = v;
  repaint_if(f_.value == f_.Min);
  emit PropertyChanged("ShowZeroLine");
}

void bkCProg::set_Span(int32_t v) {
  int64_t s = v;
  if (s < 0) s = (s % 360 + 360) % 360;
  if (s > 360) s = (s - 1) % 360 + 1;
  f_.Span = int32_t(std::max<int64_t>(s, 45));
  Repaint();
  emit PropertyChanged("Span");
}

void bkCProg::set_StartColor(int32_t c) {
  f_.StartColor = c;
  f_.StartRGB = RealColor(c);
  Repaint();
  emit PropertyChanged("StartColor");
}

void bkCProg::set_TextColor(int32_t c) {
  f_.TextColor = c;
  repaint_if(f_.ShowValue);
  emit PropertyChanged("TextColor");
}

void bkCProg::set_TextOffsetX(int32_t v) {
  f_.TextOffsetX = v;
  repaint_if(f_.ShowValue);
  emit PropertyChanged("TextOffsetX");
}

void bkCProg::set_TextOffsetY(int32_t v) {
  f_.TextOffsetY = v;
  repaint_if(f_.ShowValue);
  emit PropertyChanged("TextOffsetY");
}

void bkCProg::set_TextShadow(bool v) {
  f_.TextShadow = v;
  repaint_if(f_.ShowValue);
  emit PropertyChanged("TextShadow");
}

void bkCProg::set_TextShadowColor(int32_t c) {
  f_.TextShadowColor = c;
  repaint_if(f_.ShowValue && f_.TextShadow);
  emit PropertyChanged("TextShadowColor");
}

void bkCProg::set_TextShadowXOffset(int16_t v) {
  f_.TextShadowXOffset = v;
  repaint_if(f_.ShowValue && f_.TextShadow);
  emit PropertyChanged("TextShadowXOffset");
}

void bkCProg::set_TextShadowYOffset(int16_t v) {
  f_.TextShadowYOffset = v;
  repaint_if(f_.ShowValue && f_.TextShadow);
  emit PropertyChanged("TextShadowYOffset");
}

void bkCProg::set_TickColor(int32_t c) {
  f_.TickColor = c;
  repaint_if(f_.TickStyle != 0);
  emit PropertyChanged("TickColor");
}

void bkCProg::set_TickFrequency(float v) {
  f_.TickFrequency = v;
  repaint_if(f_.TickStyle != 0);
  emit PropertyChanged("TickFrequency");
}

void bkCProg::set_TickPosition(int32_t v) {
  f_.TickPosition = v;
  if (f_.AutoSize) SizeCircle();
  repaint_if(f_.TickStyle != 0);
  emit PropertyChanged("TickPosition");
}

void bkCProg::set_TickSize(int16_t v) {
  f_.TickSize = v;
  if (f_.AutoSize) SizeCircle();
  repaint_if(f_.TickStyle != 0);
  emit PropertyChanged("TickSize");
}

void bkCProg::set_TickStyle(int32_t v) {
  f_.TickStyle = v;
  if (f_.AutoSize) SizeCircle();
  Repaint();
  emit PropertyChanged("TickStyle");
}

void bkCProg::set_TickWidth(int16_t v) {
  f_.TickWidth = std::max<int16_t>(v, 1);
  repaint_if(f_.TickStyle != 0);
  emit PropertyChanged("TickWidth");
}

void bkCProg::set_Tricolor(bool v) {
  f_.Tricolor = v;
  repaint_if(f_.Fade || f_.Gradient);
  emit PropertyChanged("Tricolor");
}

void bkCProg::set_UseMask(bool v) {
  transparent_ = v || f_.AutoMask;
  apply_mask();
  emit PropertyChanged("UseMask");
}

void bkCProg::set_value(int32_t v) {
  if (v < f_.Min)
    v = f_.Min;
  else if (v > f_.Max)
    v = f_.Max;
  f_.value = v;
  Repaint();
  emit PropertyChanged("Value");
}

void bkCProg::set_XCenter(int32_t v) {
  f_.XCenter = v;
  Repaint();
  emit PropertyChanged("XCenter");
}

void bkCProg::set_YCenter(int32_t v) {
  f_.YCenter = v;
  Repaint();
  emit PropertyChanged("YCenter");
}

}  // namespace meter
