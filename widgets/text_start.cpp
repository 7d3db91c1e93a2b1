#include "widgets/text_start.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace meter {

namespace {

// On the box, which holds the focus for its line edit and hands it its focus events directly,
// past any filter of the line edit's own.
class FocusOut : public QObject {
 public:
  explicit FocusOut(QComboBox& box) : QObject(&box), box_(box) { box.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusOut) show_text_start(box_);
    return false;
  }

 private:
  QComboBox& box_;
};

}  // namespace

void show_text_start(QComboBox& box) {
  if (QLineEdit* edit = box.lineEdit()) edit->setCursorPosition(0);
}

void keep_text_start(QComboBox& box) {
  QObject::connect(&box, &QComboBox::currentIndexChanged, &box, [&box] { show_text_start(box); });
  QObject::connect(&box, &QComboBox::activated, &box, [&box] { show_text_start(box); });
  new FocusOut(box);  // the box keeps it
}

}  // namespace meter
