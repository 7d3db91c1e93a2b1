#pragma once
// The settings window's value controls: each takes what a read brings and tells the write what
// it holds, with the words behind a text the read left, so an unchanged box writes them back.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <optional>

#include "settings/setting_value.h"
#include "settings/settings_map.h"

namespace meter {

// `Combo2`(i), by its row's kind: a list whose text can be typed over (""; typing leaves no
// entry selected), an edit field with its list attached ("1", "2"), a list of math items ("3").
class ValueBox : public QComboBox {
  Q_OBJECT
 public:
  ValueBox(const ParamRow& row, QWidget* parent);
  void start();  // as the load step leaves it
  // False when the box cannot take the value (its selection stays).
  bool take(const BoxRead& r);
  BoxState state() const;

 private:
  const ParamRow& row_;
  std::optional<ReadBack> read_;
};

// `Text1`(i): an alarm limit.
class LimitBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit LimitBox(QWidget* parent);
  void take(const BoxRead& r);
  BoxState state() const;

 private:
  std::optional<ReadBack> read_;
};

// `Check1`(i): an alarm's enable flag, 0 clear, 1 checked, 2 greyed. Only a read greys it; a
// click toggles between clear and checked.
class EnableBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit EnableBox(QWidget* parent);
  bool take(const BoxRead& r);
  int state() const;

 protected:
  void nextCheckState() override;
};

}  // namespace meter
