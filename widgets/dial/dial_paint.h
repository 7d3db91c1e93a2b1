#pragma once
// The drawing of the dial (`Repaint`) onto its persistent surface, in one pass from the fields.
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QString>
#include <cstdint>

#include "widgets/dial/dial_fields.h"

namespace meter {

// What the dial's window contributes to the drawing.
struct DialLook {
  int32_t BackColor = 0;  // as stored; a system-colour reference resolves through palette
  QImage background;      // the window's background picture, drawn at the top-left corner
  QFont font;
  QPalette palette;
};

void paint_dial(QImage& surface, const DialFields& f, const DialLook& look);
// The value text: `value` in digits, or its share of the range as "0%" (0 % without a range).
QString value_text(const DialFields& f);

}  // namespace meter
