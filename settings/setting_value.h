#pragma once
// The value rules of the settings rows without widgets: what a read puts into a box, and what
// the write sends for a box, or why a typed number cannot travel.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/frames.h"
#include "settings/settings_map.h"

namespace meter {

// The two registers of a 32-bit read as they came (reply bytes 3 to 6); nothing when it failed.
using Words = std::optional<ValBuf>;
Words reply_words(QByteArrayView reply);

// The read type (`tp_int32`, `tp_float`, `tp_int16`) of a row kind.
uint8_t read_type(RowKind kind);

// A box's text as a read left it, with the registers behind it, so that an unchanged box
// writes the meter's own words back and not its rounded display, nor an entry it could not show.
struct ReadBack {
  QString text;
  QByteArray data;  // the registers' bytes as they came, high first: 4 for two registers, 2 for one
};

// What a read does to a box. A failed read gives the box 0, as the meter's 0 would.
struct BoxRead {
  enum class Act : uint8_t { select, show, refuse };
  Act act = Act::show;
  int index = -1;                // select: the list entry, or an enable box's check state
  QString text;                  // show: the text; refuse: the number read
  // show, refuse, and select of an entry that stands for several codes: the words behind the
  // text, when the read came back
  std::optional<ReadBack> read;
  int64_t value = 0;             // refuse: the number the box cannot take
};

// A value its box cannot take. When the read came back the box keeps its words, shows the number
// and no entry; without them (a failed read) the box stays as it was.
BoxRead refused(int64_t value, const std::optional<QByteArray>& data);

BoxRead read_enable(const Words& w);  // `Check1`: 0 clear, 1 checked, 2 greyed
BoxRead read_limit(const Words& w);   // limit field: the float as "#########0.0#"
// Rows of kinds list, real, integer and math_item (list16 rows read one register: korvin).
BoxRead read_param(const ParamRow& row, const Words& w);
// Description when a refused value ends the read.
QString refusal_text(const QString& label, int64_t value);
// A caption as a label in descriptions: trimmed, without its closing colon.
QString row_label(const QString& caption);

// A box as the write finds it.
struct BoxState {
  int index = -1;  // selected entry, −1 when none
  QString text;
  // What the last read left in it; a list box keeps it only while the user leaves it alone.
  std::optional<ReadBack> read;
};

// One write of the settings run.
struct ValueWrite {
  uint16_t reg = 0;
  int16_t kind = 1;  // the write kind the window's `TX_set` is given
  double value = 0;  // the number the registers receive
  QByteArray data;   // their bytes, high first: 4 for two registers, 2 for one
};

// The writes of one row, in order; with an error the write stops at this row, none of it sent.
struct RowWrites {
  std::vector<ValueWrite> writes;
  QString error;
  bool ok() const { return error.isEmpty(); }
};

// The number a write takes from a box, and how a description names it.
struct Taken {
  double value = 0;
  bool fits = true;  // false: written as a number, but beyond any double
  QString what;
};
Taken taken_text(const QString& text);  // the number at the start of the text, 0 when none
Taken taken_index(int index);           // the list index, −1 when no entry is selected

// The number narrowed to a single, then carried in the rule's form: a float rounded to 7
// significant digits, or an integer rounded half to even; an error when it cannot travel.
RowWrites encode(const QString& label, uint16_t reg, WriteRule rule, const Taken& taken);
// The words the read left in the box, as the write of their register, while the box still shows
// their text; nothing otherwise.
std::optional<ValueWrite> kept_words(uint16_t reg, WriteRule rule, const BoxState& box);
// A text box: its read words when its text is unchanged since the read, else its number.
RowWrites box_write(const QString& label, uint16_t reg, WriteRule rule, const BoxState& box);

// enable_kept: a state the enable box could not take, while the user has not clicked the box.
RowWrites alarm_writes(const WriteRules& rules, const AlarmRow& row, int enable, const BoxState& upper,
                       const BoxState& lower, const std::optional<ReadBack>& enable_kept = std::nullopt);
RowWrites param_writes(const WriteRules& rules, const ParamRow& row, const BoxState& box);

// `wr_frame` of a two-register write; nothing for a one-register write or a bad slave address.
std::optional<QByteArray> write_request(int slave, const ValueWrite& w);

}  // namespace meter
