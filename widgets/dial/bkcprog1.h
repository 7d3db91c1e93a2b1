#pragma once
// `bkCProg1`: the dial on the busy dialog's dial panel, made from its stored settings.
#include "widgets/dial/bkcprog.h"
#include "widgets/dial/prop_store.h"

class QWidget;

namespace meter {

// The dial at its design place in parent (360, 0 twips, 1395 by 1395), read from its settings.
bkCProg* make_bkCProg1(QWidget* parent);
// Its stored settings: the shipped document with the face and mask pictures.
PropStore bkCProg1_settings();

}  // namespace meter
