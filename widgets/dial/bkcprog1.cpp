/*
 * Builds the busy dialog's dial. Its settings are assembled once from the bundled properties
 * document plus the generated face and mask pictures, and the factory places a new bkCProg and
 * reads those settings into it.
 */
#include "widgets/dial/bkcprog1.h"

#include <QFile>

#include "widgets/dial/dial_face.h"
#include "widgets/draw/geometry.h"

// The library is static, so its resources are registered by hand before first use.
static void init_dial_resources() {
  // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper sits at file scope; the
  // static initialiser makes it run once.
  static const bool done = [] {
    Q_INIT_RESOURCE(dial);
    return true;
  }();
  (void)done;
}

namespace meter {

PropStore bkCProg1_settings() {
  // If the resource cannot be opened, only the two pictures are stored; every call returns a copy
  // of the single store built here.
  static const PropStore settings = [] {
    init_dial_resources();
    PropStore s;
    QFile doc(QStringLiteral(":/dial/bkCProg1.props"));
    if (doc.open(QIODevice::ReadOnly)) s.read_text(doc.readAll());
    s.write_picture("Picture", dial_face_picture());
    s.write_picture("MaskPicture", dial_mask_picture());
    return s;
  }();
  return settings;
}

bkCProg* make_bkCProg1(QWidget* parent) {
  auto* dial = new bkCProg(parent);
  dial->setObjectName(QStringLiteral("bkCProg1"));
  place(dial, 360, 0, 1395, 1395);
  dial->UserControl_ReadProperties(bkCProg1_settings());
  return dial;
}

}  // namespace meter
