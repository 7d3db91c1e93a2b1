#pragma once
// The styled push button of the windows (`CurtButton`): a text, shown or hidden, and its click.
#include <QPushButton>

namespace meter {

class CurtButton : public QPushButton {
  Q_OBJECT
 public:
  explicit CurtButton(const QString& text, QWidget* parent = nullptr);

 signals:
  void Click();
};

}  // namespace meter
