#pragma once
// Colours as the windows store them, 0x00BBGGRR, to and from Qt's.
#include <QColor>
#include <cstdint>

namespace meter {

inline QColor to_qcolor(uint32_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline uint32_t from_qcolor(const QColor& c) {
  return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

}  // namespace meter
