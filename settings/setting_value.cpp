/*
 * Turns the register words of a meter read into what a settings box shows, and turns a box back
 * into the register writes of its row. A read becomes a show, select or refuse result that keeps
 * the raw bytes beside the text. At write time, a box whose text still matches its read sends
 * those same bytes back. Otherwise its number is narrowed to a single and encoded as float32,
 * int32 or one 16-bit word. Row writes gather their parts and stop at the first part that cannot
 * travel, and write_request frames a two-register write.
 */
#include "settings/setting_value.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/format.h"
#include "core/number_scan.h"
#include "core/rounding.h"
#include "link/link.h"

namespace meter {

namespace {

// Big-endian: byte 0 is the most significant, so bytes 00 00 01 2C give 300; a top byte of 0x80 or
// more yields a negative value.
int32_t long_of(const ValBuf& b) { return int32_t(uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]); }

// Copies the same four bytes into a float with memcpy, reading them as an IEEE single without a
// pointer cast.
float float_of(const ValBuf& b) {
  const uint32_t u = uint32_t(long_of(b));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

QByteArray bytes_of(const ValBuf& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), 4); }

// Every value travels as a single; beyond the largest single it cannot.
std::optional<float> narrow(double v) {
  // The negated test also rejects NaN, since every comparison with NaN is false; infinities fail
  // as well.
  if (!(std::fabs(v) <= double(FLT_MAX))) return std::nullopt;
  return float(v);
}

QString range_text(Form form) {
  switch (form) {
    case Form::int32: return QStringLiteral("超出32位整数范围");
    case Form::float32: return QStringLiteral("超出单精度浮点数范围");
    case Form::int16: return QStringLiteral("超出16位寄存器范围（0～65535）");
  }
  return QString();
}

RowWrites one(ValueWrite w) { return {{std::move(w)}, {}}; }

std::optional<QByteArray> data_of(const Words& w) {
  if (!w) return std::nullopt;
  return bytes_of(*w);
}

BoxRead show_float(const Words& w) {
  // A failed read shows "0" with no read-back, so a later write encodes that text instead of
  // sending kept words.
  if (!w) return {BoxRead::Act::show, -1, QStringLiteral("0"), std::nullopt, 0};
  const QString text = fmt(double(float_of(*w)), QStringLiteral("#########0.0#"));
  return {BoxRead::Act::show, -1, text, ReadBack{text, bytes_of(*w)}, 0};
}

BoxRead show_long(const Words& w) {
  if (!w) return {BoxRead::Act::show, -1, QStringLiteral("0"), std::nullopt, 0};
  const QString text = QString::number(long_of(*w));
  return {BoxRead::Act::show, -1, text, ReadBack{text, bytes_of(*w)}, 0};
}

BoxRead select_or_refuse(std::optional<int> index, int64_t value, const Words& w) {
  if (index) return {BoxRead::Act::select, *index, {}, std::nullopt, 0};
  return refused(value, data_of(w));
}

// The words a read left, as the write of their register: the same bytes, whatever they hold.
std::optional<ValueWrite> words_back(uint16_t reg, WriteRule rule, const QByteArray& data) {
  // The byte count must match the rule's form (2 for int16, 4 otherwise); on a mismatch the
  // callers fall back to encoding the box's value.
  if (data.size() != (rule.form == Form::int16 ? 2 : 4)) return std::nullopt;
  // Two bytes, high first: 0x01 0x2C gives the value 300.
  if (data.size() == 2) return ValueWrite{reg, rule.kind, double(uint8_t(data[0]) << 8 | uint8_t(data[1])), data};
  ValBuf b;
  std::memcpy(b.data(), data.constData(), 4);
  const double v = rule.form == Form::float32 ? double(float_of(b)) : double(long_of(b));
  return ValueWrite{reg, rule.kind, v, data};
}

}  // namespace

std::optional<ValueWrite> kept_words(uint16_t reg, WriteRule rule, const BoxState& box) {
  // The kept bytes apply only while the box text equals the text the read left; any edit falls
  // back to encoding.
  if (!box.read || box.read->text != box.text) return std::nullopt;
  return words_back(reg, rule, box.read->data);
}

Words reply_words(QByteArrayView reply) {
  // Takes the 32-bit value at reply offset 3 and packs it into a ValBuf; if get_long gives
  // nothing, the words are missing.
  const auto v = get_long(reply, 0, 3);
  if (!v) return std::nullopt;
  return put_long(*v);
}

uint8_t read_type(RowKind kind) {
  switch (kind) {
    case RowKind::real: return tp_float;
    case RowKind::list16: return tp_int16;
    case RowKind::list:
    case RowKind::integer:
    case RowKind::math_item: return tp_int32;
  }
  return tp_int32;
}

BoxRead refused(int64_t value, const std::optional<QByteArray>& data) {
  const QString text = QString::number(value);
  return {BoxRead::Act::refuse, -1, text, data ? std::optional<ReadBack>(ReadBack{text, *data}) : std::nullopt,
          value};
}

BoxRead read_enable(const Words& w) {
  // A failed read counts as 0 and so selects the clear state; 0 to 2 select, any other value is
  // refused.
  const int64_t v = w ? long_of(*w) : 0;
  return select_or_refuse(v >= 0 && v <= 2 ? std::optional<int>(int(v)) : std::nullopt, v, w);
}

BoxRead read_limit(const Words& w) { return show_float(w); }

BoxRead read_param(const ParamRow& row, const Words& w) {
  // Computed for every kind but used only by the math_item and list branches.
  const int64_t v = w ? long_of(*w) : 0;
  switch (row.kind) {
    case RowKind::real: return show_float(w);
    case RowKind::integer: return show_long(w);
    case RowKind::math_item: return select_or_refuse(math_item_pick(row.entries, v), v, w);
    case RowKind::list:
    case RowKind::list16: break;
  }
  return select_or_refuse(list_pick(row.entries, v), v, w);
}

QString refusal_text(const QString& label, int64_t value) {
  return QStringLiteral("%1：读到的数值 %2 无效").arg(label).arg(value);
}

QString row_label(const QString& caption) {
  QString s = caption.trimmed();
  while (s.endsWith(QChar(u'：')) || s.endsWith(QChar(u':'))) s.chop(1);
  return s;
}

Taken taken_text(const QString& text) {
  const NumberScan n = scan_number(text.toStdString());
  return {n.value, n.fits, QStringLiteral("数值“%1”").arg(text.trimmed())};
}

Taken taken_index(int index) {
  return {double(index), true,
          index < 0 ? QStringLiteral("未选择列表项（-1）") : QStringLiteral("列表项 %1").arg(index)};
}

RowWrites encode(const QString& label, uint16_t reg, WriteRule rule, const Taken& taken) {
  const auto fail = [&] {
    return RowWrites{{}, QStringLiteral("%1：%2%3").arg(label, taken.what, range_text(rule.form))};
  };
  // Integer forms also pass through a single first, so 16777217 becomes 16777216 before rounding;
  // a number that does not fit and one beyond the single range both give the range text.
  const std::optional<float> f = taken.fits ? narrow(taken.value) : std::nullopt;
  if (!f) return fail();
  if (rule.form == Form::float32) {
    const ValBuf b = put_float(*f);
    // The recorded value is the single read back from the packed bytes, so it equals what the
    // meter receives.
    return one({reg, rule.kind, double(float_of(b)), bytes_of(b)});
  }
  const std::optional<int32_t> n = round32(*f);
  if (!n) return fail();
  if (rule.form == Form::int32) return one({reg, rule.kind, double(*n), bytes_of(put_long(*n))});
  // A 16-bit word holds 0 to 65535: 70000 or -1 fails with the int16 range text.
  if (*n < 0 || *n > 0xFFFF) return fail();
  // High byte first: 300 gives 0x01 0x2C.
  const char word[] = {char(*n >> 8), char(*n & 0xFF)};
  return one({reg, rule.kind, double(*n), QByteArray(word, 2)});
}

RowWrites box_write(const QString& label, uint16_t reg, WriteRule rule, const BoxState& box) {
  if (const std::optional<ValueWrite> w = kept_words(reg, rule, box)) return one(*w);
  return encode(label, reg, rule, taken_text(box.text));
}

RowWrites alarm_writes(const WriteRules& rules, const AlarmRow& row, int enable, const BoxState& upper,
                       const BoxState& lower, const std::optional<ReadBack>& enable_kept) {
  // Words the enable box could not show are written back as they came, overriding the enable
  // argument.
  const std::optional<ValueWrite> kept = enable_kept ? words_back(row.reg, rules.enable, enable_kept->data)
                                                     : std::nullopt;
  const RowWrites parts[] = {
      kept ? one(*kept)
           : encode(row.caption + QStringLiteral("使能"), row.reg, rules.enable,
                    {double(enable), true, QStringLiteral("状态 %1").arg(enable)}),
      box_write(row.caption + QStringLiteral("上限值"), uint16_t(row.reg + 2), rules.limit, upper),
      box_write(row.caption + QStringLiteral("下限值"), uint16_t(row.reg + 4), rules.limit, lower)};
  RowWrites out;
  // The first failing part returns its error with no writes, so a row is sent whole or not at all.
  for (const RowWrites& p : parts) {
    if (!p.ok()) return {{}, p.error};
    out.writes.insert(out.writes.end(), p.writes.begin(), p.writes.end());
  }
  return out;
}

RowWrites param_writes(const WriteRules& rules, const ParamRow& row, const BoxState& box) {
  const WriteRule rule = rules.of(row.kind);
  const QString label = row_label(row.caption);
  switch (row.kind) {
    case RowKind::list:
    case RowKind::list16:
      if (const std::optional<ValueWrite> w = kept_words(row.reg, rule, box)) return one(*w);
      // With no entry selected the index is -1, which the rule's form must carry or the row fails.
      return encode(label, row.reg, rule, taken_index(box.index));
    case RowKind::real:
    case RowKind::integer:
    case RowKind::math_item: break;
  }
  return box_write(label, row.reg, rule, box);
}

std::optional<QByteArray> write_request(int slave, const ValueWrite& w) {
  // Only four-byte data is framed; a one-register write gives nothing, which transmit reports as a
  // bad argument. The register is split into its high and low bytes for wr_frame.
  if (w.data.size() != 4) return std::nullopt;
  ValBuf b;
  std::memcpy(b.data(), w.data.constData(), 4);
  return wr_frame(slave, uint8_t(w.reg >> 8), uint8_t(w.reg & 0xFF), b);
}

}  // namespace meter
