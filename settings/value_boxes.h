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
  // False when the box cannot take the value. With the words read it then shows no entry and the
  // number; without them (a failed read) it stays as it was. Words a read brings (also with an
  // entry that stands for several codes) are kept for the write: a list row drops them when the
  // user chooses an entry or types, an edit field writes them while it shows the text read.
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
  // False when the value is no state. With the words read the box then keeps its state, shows
  // the number beside it and keeps the words for the write until the user clicks it.
  bool take(const BoxRead& r);
  int state() const;
  const std::optional<ReadBack>& kept() const { return kept_; }

 protected:
  void nextCheckState() override;

 private:
  void keep(const std::optional<ReadBack>& read);
  std::optional<ReadBack> kept_;
};

}  // namespace meter
