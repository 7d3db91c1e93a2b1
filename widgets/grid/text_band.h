#pragma once
// How far the visible ink of a grid's texts reaches above and below their baseline in a font, as
// drawn: Chinese labels come in a fallback font whose line is taller than its ink, so neither the
// font's height nor its line spacing tells how low a row can be without cutting a text.
#include <QFont>

namespace meter {

struct TextBand {
  int ascent = 0;   // pixel rows above the baseline
  int descent = 0;  // the baseline's row and those below it
  int height() const { return ascent + descent; }
};

// The band of a sample of what the grids show (Chinese labels, Latin letters with descenders,
// digits, brackets), drawn in `font` with its fallbacks; a row counts where some pixel is at
// least a quarter covered, a faint edge of antialiasing does not.
TextBand text_band(const QFont& font);

}  // namespace meter
