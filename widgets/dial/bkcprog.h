#pragma once
// `bkCProg`: the dial gauge control. A round or arc-shaped face showing `value` between `Min` and
// `Max` as a coloured arc, a needle, ticks and a value text, over an optional background picture,
// with its settings kept in a window definition's property store.
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "widgets/dial/dial_fields.h"
#include "widgets/dial/prop_store.h"

namespace meter {

class bkCProg : public QWidget {
  Q_OBJECT

 public:
  explicit bkCProg(QWidget* parent = nullptr);

  // Events of the control: a new instance placed in a window definition, an instance created
  // from one, the definition saved, the control's size changed (also sent by resizeEvent).
  void UserControl_InitProperties();
  void UserControl_ReadProperties(const PropStore& store);
  void UserControl_WriteProperties(PropStore& store) const;
  void UserControl_Resize();

  // "Refreshes the circle": clears the surface and draws the whole dial.
  virtual void Repaint();
  // Sizes the control to the background picture; nothing without one.
  void AutoSizeToPicture();
  // Resolves the three fade colours again, after a change of the system colours.
  void RecheckColors();
  uint32_t RealColor(int32_t c) const;

  const DialFields& fields() const { return f_; }
  // The window's own pictures, as `StretchPictures` and the auto-mask step leave them.
  const QImage& background_picture() const { return back_pic_; }
  const QImage& mask_picture() const { return mask_pic_; }

  bool AutoMask() const { return f_.AutoMask; }
  void set_AutoMask(bool v);
  bool AutoSize() const { return f_.AutoSize; }
  void set_AutoSize(bool v);
  int32_t BackColor() const { return back_color_; }
  void set_BackColor(int32_t c);
  int32_t BorderColor() const { return f_.BorderColor; }
  void set_BorderColor(int32_t c);
  int16_t BorderWidth() const { return f_.BorderWidth; }
  void set_BorderWidth(int16_t v);
  int32_t CircleColor() const { return f_.CircleColor; }
  void set_CircleColor(int32_t c);
  bool Clockwise() const { return f_.Clockwise; }
  void set_Clockwise(bool v);
  int32_t EndColor() const { return f_.EndColor; }
  void set_EndColor(int32_t c);
  bool Fade() const { return f_.Fade; }
  void set_Fade(bool v);
  QFont Font() const { return font(); }
  void set_Font(const QFont& v);
  bool Gradient() const { return f_.Gradient; }
  void set_Gradient(bool v);
  bool Inset() const { return inset_; }
  void set_Inset(bool v);
  QImage Image() const { return picBack_; }
  int32_t MaskColor() const { return mask_color_; }
  void set_MaskColor(int32_t c);
  QImage MaskPicture() const { return picMask_; }
  void set_MaskPicture(const QImage& pic);
  int32_t Max() const { return f_.Max; }
  void set_Max(int32_t v);
  int32_t MidColor() const { return f_.MidColor; }
  void set_MidColor(int32_t c);
  int32_t Min() const { return f_.Min; }
  void set_Min(int32_t v);
  int32_t NeedleColor() const { return f_.NeedleColor; }
  void set_NeedleColor(int32_t c);
  int32_t OffsetAngle() const { return f_.OffsetAngle; }
  void set_OffsetAngle(int32_t v);
  QImage Picture() const { return picBack_; }
  void set_Picture(const QImage& pic);
  int32_t Radius() const { return f_.Radius; }
  void set_Radius(int32_t v);
  bool ShowArc() const { return f_.ShowArc; }
  void set_ShowArc(bool v);
  bool ShowBorder() const { return f_.ShowBorder; }
  void set_ShowBorder(bool v);
  bool ShowCircle() const { return f_.ShowCircle; }
  void set_ShowCircle(bool v);
  bool ShowNeedle() const { return f_.ShowNeedle; }
  void set_ShowNeedle(bool v);
  bool ShowValue() const { return f_.ShowValue; }
  void set_ShowValue(bool v);
  bool ShowValueAsPercent() const { return f_.ShowValueAsPercent; }
  void set_ShowValueAsPercent(bool v);
  bool ShowZeroLine() const { return f_.ShowZeroLine; }
  void set_ShowZeroLine(bool v);
  int32_t Span() const { return f_.Span; }
  void set_Span(int32_t v);
  int32_t StartColor() const { return f_.StartColor; }
  void set_StartColor(int32_t c);
  int32_t TextColor() const { return f_.TextColor; }
  void set_TextColor(int32_t c);
  int32_t TextOffsetX() const { return f_.TextOffsetX; }
  void set_TextOffsetX(int32_t v);
  int32_t TextOffsetY() const { return f_.TextOffsetY; }
  void set_TextOffsetY(int32_t v);
  bool TextShadow() const { return f_.TextShadow; }
  void set_TextShadow(bool v);
  int32_t TextShadowColor() const { return f_.TextShadowColor; }
  void set_TextShadowColor(int32_t c);
  int16_t TextShadowXOffset() const { return f_.TextShadowXOffset; }
  void set_TextShadowXOffset(int16_t v);
  int16_t TextShadowYOffset() const { return f_.TextShadowYOffset; }
  void set_TextShadowYOffset(int16_t v);
  int32_t TickColor() const { return f_.TickColor; }
  void set_TickColor(int32_t c);
  float TickFrequency() const { return f_.TickFrequency; }
  void set_TickFrequency(float v);
  int32_t TickPosition() const { return f_.TickPosition; }
  void set_TickPosition(int32_t v);
  int16_t TickSize() const { return f_.TickSize; }
  void set_TickSize(int16_t v);
  int32_t TickStyle() const { return f_.TickStyle; }
  void set_TickStyle(int32_t v);
  int16_t TickWidth() const { return f_.TickWidth; }
  void set_TickWidth(int16_t v);
  bool Tricolor() const { return f_.Tricolor; }
  void set_Tricolor(bool v);
  bool UseMask() const { return transparent_; }
  void set_UseMask(bool v);
  int32_t value() const { return f_.value; }
  void set_value(int32_t v);
  int32_t XCenter() const { return f_.XCenter; }
  void set_XCenter(int32_t v);
  int32_t YCenter() const { return f_.YCenter; }
  void set_YCenter(int32_t v);

 signals:
  // The container's change notice: the property stored under key changed.
  void PropertyChanged(const QString& key);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  int border_px() const { return inset_ ? 1 : 0; }
  QSize inner_size() const;
  QFont container_font() const;
  void SizeCircle();
  void StretchPictures();
  void apply_mask();

  // The persisted properties: one row each with its key, where it lives and its default, shared
  // by the new-instance, read and write steps.
  struct Persisted;
  static const std::vector<Persisted>& persisted();

  // The setters' common steps: store the value, redraw only when the change can be seen
  // (`visible` is judged before the store, so it must not read the field being set), and send
  // the change notice under the stored key.
  void changed(const char* key, bool visible);
  template <typename T>
  void set_field(T& field, const T& v, const char* key, bool visible = true);
  // As set_field, for a field the circle's auto size depends on.
  template <typename T>
  void set_sizing_field(T& field, const T& v, const char* key, bool visible);
  // For the window's mask state: the mask is made again, nothing is redrawn.
  template <typename T>
  void set_mask_field(T& field, const T& v, const char* key);
  // Arc and needle: hiding one shows the other, so the value always has a mark.
  void show_mark(bool& field, bool v, void (bkCProg::*show_other)(bool), const char* key);

  DialFields f_;
  // State of the control's window.
  int32_t back_color_ = 0;
  int32_t mask_color_ = 0;
  bool inset_ = false;        // fixed single border
  bool transparent_ = false;  // background mode: see-through where the mask picture has MaskColor
  QImage back_pic_;           // drawn beneath everything when the surface is cleared
  QImage mask_pic_;
  QImage surface_;            // the persistent image the window shows
  // The hidden picture holders: pictures as loaded, and the work surface's size.
  QImage picBack_;
  QImage picMask_;
  QSize picStretch_;
};

}  // namespace meter
