#pragma once
// Texts of the korvin settings window that must stay inside their design places: before such a
// control paints a text it has not fitted yet, the font it was given is condensed and shrinks
// half a point at a time, down to a floor, until the text fits.
class QCheckBox;
class QLabel;

namespace meter {

constexpr double kMinPoints = 6;

// A check box and its one-line caption within the box's width, the caption close to the box.
void fit_caption(QCheckBox* box);
// A word-wrapped label's text within the label.
void keep_text_inside(QLabel* label);

}  // namespace meter
