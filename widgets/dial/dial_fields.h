#pragma once
// The stored fields of the dial gauge `bkCProg`, in their order. Colours are 0x00BBGGRR or, when
// negative, a reference to a system colour; the *RGB fields hold them resolved.
#include <cstdint>

namespace meter {

struct DialFields {
  bool ShowBorder = false;
  bool ShowValue = false;
  bool Gradient = false;
  bool ShowZeroLine = false;
  bool Clockwise = false;
  bool Fade = false;
  bool Tricolor = false;
  bool ShowNeedle = false;
  bool TextShadow = false;
  bool AutoSize = false;
  bool ShowArc = false;
  bool ShowCircle = false;
  bool ShowValueAsPercent = false;
  bool AutoMask = false;
  int32_t Radius = 0;
  int32_t Min = 0;
  int32_t Max = 0;
  int32_t value = 0;
  int32_t OffsetAngle = 0;
  int32_t XCenter = 0;
  int32_t YCenter = 0;
  int32_t Span = 0;
  int32_t TextOffsetX = 0;
  int32_t TextOffsetY = 0;
  uint32_t StartRGB = 0;
  uint32_t MidRGB = 0;
  uint32_t EndRGB = 0;
  float TickFrequency = 0;
  int16_t BorderWidth = 0;
  int16_t TickSize = 0;
  int16_t TickWidth = 0;
  int16_t TextShadowXOffset = 0;
  int16_t TextShadowYOffset = 0;
  int32_t BorderColor = 0;
  int32_t StartColor = 0;
  int32_t EndColor = 0;
  int32_t MidColor = 0;
  int32_t TextColor = 0;
  int32_t NeedleColor = 0;
  int32_t TickColor = 0;
  int32_t CircleColor = 0;
  int32_t TextShadowColor = 0;
  int32_t TickStyle = 0;     // 0 none, 1 lines, 2 filled dots, 3 open circles, 4/5 filled/open squares
  int32_t TickPosition = 0;  // 0 inside the circle line, 1 outside, 2 centred on it
};

}  // namespace meter
