#pragma once
// The busy dialog dial's face and mask pictures (200 by 198 pixels), drawn here rather than
// shipped: a scale 0..150 over 270 degrees clockwise from 228 degrees, and its disc as the mask.
#include <QImage>

namespace meter {

QImage dial_face_picture();
// White where the face shows, black (the dial's mask colour) where it is see-through.
QImage dial_mask_picture();

}  // namespace meter
