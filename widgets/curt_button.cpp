/*
 * Styled push button: one style sheet sets its border, text colour and a vertical gradient for
 * each state, and each click is passed on as the Click signal.
 */
#include "widgets/curt_button.h"

namespace meter {

CurtButton::CurtButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setStyleSheet(QStringLiteral(
      "QPushButton { border: 1px solid #5a6e8c; border-radius: 4px; padding: 1px 6px;"
      "  color: #10243e;"
      "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f8fc, stop:1 #c4d4e8); }"
      "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
      "  stop:0 #ffffff, stop:1 #d4e2f2); }"
      "QPushButton:pressed { background: #b0c4de; }"
      "QPushButton:disabled { color: #8090a0; border-color: #a0acbc; }"));
  // Click takes no argument, so the checked flag that clicked carries is dropped.
  connect(this, &QPushButton::clicked, this, &CurtButton::Click);
}

}  // namespace meter
