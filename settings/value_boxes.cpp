#include "settings/value_boxes.h"

#include <QLineEdit>

#include "widgets/text_start.h"

namespace meter {

namespace {

bool edit_field(RowKind kind) { return kind == RowKind::real || kind == RowKind::integer; }

}  // namespace

ValueBox::ValueBox(const ParamRow& row, QWidget* parent) : QComboBox(parent), row_(row) {
  setObjectName(QStringLiteral("Combo2_%1").arg(row.row - 11));
  setProperty("Tag", kind_tag(row.kind));
  addItems(row.entries);
  if (row.kind == RowKind::math_item) return;
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);  // the typed text stays as typed
  if (row.entries.isEmpty())
    setStyleSheet(QStringLiteral("QComboBox { padding-right: 0px; } QComboBox::drop-down { width: 0px; border: none; }"
                                 "QComboBox::down-arrow { image: none; width: 0px; }"));
  // A typed text is no entry of the list: a list row then writes -1, not the words read. An edit
  // field keeps them: its write compares its text with what the read left.
  connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!edit_field(row_.kind)) read_.reset();
    if (currentIndex() < 0) return;
    const int cursor = lineEdit()->cursorPosition();
    setCurrentIndex(-1);
    setEditText(text);
    lineEdit()->setCursorPosition(cursor);
  });
  connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && !edit_field(row_.kind)) read_.reset();  // an entry replaces the words read
  });
  // The user's choice, even of the entry shown, is what the list row writes.
  connect(this, &QComboBox::activated, this, [this] {
    if (!edit_field(row_.kind)) read_.reset();
  });
  keep_text_start(*this);
}

void ValueBox::start() {
  const BoxStart s = start_box(row_);
  setCurrentIndex(s.index);
  if (s.index < 0 && isEditable()) setEditText(s.text);
  show_text_start(*this);
  read_.reset();
}

bool ValueBox::take(const BoxRead& r) {
  switch (r.act) {
    case BoxRead::Act::select:
      setCurrentIndex(r.index);
      show_text_start(*this);  // also when the entry was already shown
      read_ = r.read;
      return true;
    case BoxRead::Act::show:
      if (edit_field(row_.kind)) {
        setEditText(r.text);
        show_text_start(*this);
        read_ = r.read;
      }
      return true;
    case BoxRead::Act::refuse:
      if (!r.read) break;
      setCurrentIndex(-1);
      if (isEditable())
        setEditText(r.text);
      else
        setPlaceholderText(r.text);  // shown while no entry is selected
      show_text_start(*this);
      read_ = r.read;
      break;
  }
  return false;
}

BoxState ValueBox::state() const {
  const QString text = currentIndex() < 0 && !isEditable() ? placeholderText() : currentText();
  return {currentIndex(), text, read_};
}

LimitBox::LimitBox(QWidget* parent) : QLineEdit(parent) {}

void LimitBox::take(const BoxRead& r) {
  setText(r.text);
  setCursorPosition(0);  // a text wider than the field shows its start
  read_ = r.read;
}

BoxState LimitBox::state() const { return {-1, text(), read_}; }

EnableBox::EnableBox(QWidget* parent) : QCheckBox(parent) {}

bool EnableBox::take(const BoxRead& r) {
  if (r.act != BoxRead::Act::select) {
    if (r.read) keep(r.read);
    return false;
  }
  static constexpr Qt::CheckState states[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
  setCheckState(states[r.index]);
  keep(std::nullopt);
  return true;
}

void EnableBox::keep(const std::optional<ReadBack>& read) {
  kept_ = read;
  setText(read ? read->text : QString());
  setToolTip(text());
}

int EnableBox::state() const {
  switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    case Qt::Unchecked: break;
  }
  return 0;
}

void EnableBox::nextCheckState() {
  keep(std::nullopt);
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

}  // namespace meter
