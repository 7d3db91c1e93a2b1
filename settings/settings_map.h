#pragma once
// The settings window's map as data: every row's register, caption, kind and list entries, the
// identity texts, the alarm rows, each row's state at start and the selection presets. The
// window builds its rows from these tables; setting_value.h holds what the rows read and write.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace meter {

// Row kind, kept as text in the `Tag` of a parameter row's value box.
enum class RowKind : uint8_t {
  list,       // "": list index as a 32-bit integer
  real,       // "1": edit field, a float
  integer,    // "2": edit field, a 32-bit integer
  math_item,  // "3": list of math items; an entry's leading number is the item code
  list16,     // "4": list index in one 16-bit register
};
QString kind_tag(RowKind kind);

// How a write carries its value: the kind the window's `TX_set` is given and the form on the wire.
enum class Form : uint8_t { int32, float32, int16 };
struct WriteRule {
  int16_t kind;
  Form form;
};
struct WriteRules {
  WriteRule enable, limit;  // alarm rows
  WriteRule list, real, integer, math_item, list16;
  Form other;  // a write kind that no rule above names
  WriteRule of(RowKind kind) const;
  // The window's `TX_set` rule: the form that a write of this kind takes on the wire.
  WriteRule of_kind(int16_t kind) const;
};

struct AlarmRow {
  int row;       // `Check2`, `Check1` and `Text1` (upper limit) index; lower limit `Text1`(32 + row)
  uint16_t reg;  // enable flag; upper limit at reg + 2, lower limit at reg + 4
  QString caption;
};

struct ParamRow {
  int row;  // `Check2`(row); its value box is `Combo2`(row − 11)
  uint16_t reg;
  QString caption;
  RowKind kind;
  QStringList entries;              // in index order
  QString design_text = QString();  // the box's text where the load step selects no entry
  bool hidden = false;              // caption, selection box and value box invisible
};
// `Tag` of the row's `Check2`: the register as decimal text.
QString reg_tag(const ParamRow& row);

// A value box after the load step: the selected entry (−1 for none) and the text it shows.
struct BoxStart {
  int index;
  QString text;
};
BoxStart start_box(const ParamRow& row);

// Rows first to last, both included.
std::vector<int> rows_from_to(int first, int last);

// One option of `Option1`: the rows checked after its click, all others cleared.
struct Preset {
  QString caption;
  std::vector<int> rows;
  bool checks(int row) const;
};

// Alarm rows start unselected, their enable boxes clear and their limit fields empty.
struct SettingsMap {
  std::vector<AlarmRow> alarms;
  std::vector<ParamRow> params;
  std::vector<int> start_checked;  // rows whose `Check2` is checked at start
  std::array<Preset, 3> presets;   // `Option1`(0) "常规" (selected at start), (1) "全不选", (2) "全选"
  std::vector<RowKind> read_kinds;  // kinds the read fills in; rows of other kinds count unread
  bool refusal_ends_read;           // a read value that its box cannot take ends the read
  QString id_suffix;                // follows every identity text that was read
  WriteRules rules;

  bool reads(RowKind kind) const;
  bool starts_checked(int row) const;
  const ParamRow* param(int row) const;
};

// velmar: twelve alarm rows from register 128, parameter rows 12 to 44.
const SettingsMap& velmar_settings_map();

// `id_block`: eleven texts of three registers (six ASCII bytes) each, block k at register 2 + 3k.
struct IdBlock {
  uint16_t reg;
  QString label;
};
const std::array<IdBlock, 11>& id_blocks();
constexpr int id_regs = 3;
// Reply bytes 3 to 8 of a good 11-byte reply, each byte the character of that code, then the
// suffix; "  " when the read failed (no reply) or the reply is too short.
QString id_text(const std::optional<QByteArray>& reply, const QString& suffix);
// The identity line: each block's label followed at once by its text.
QString id_line(const std::array<QString, 11>& texts);

// The entry whose index is the value, or nothing (selection stays).
std::optional<int> list_pick(const QStringList& entries, int64_t v);
// The entry whose leading number is the math-item code, or nothing (selection stays).
std::optional<int> math_item_pick(const QStringList& entries, int64_t code);

}  // namespace meter
