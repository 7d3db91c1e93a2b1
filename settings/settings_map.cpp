/*
 * Holds the settings window's tables for one meter model and the small lookups over them.
 * `velmar_settings_map` builds its `SettingsMap` once, in a static initializer, and every call
 * returns that same object; the window then asks it through `reads`, `starts_checked` and `param`.
 * `kind_tag` and `WriteRules` turn a row kind into the tag its box carries and the form its write
 * takes. `id_blocks`, `id_text` and `id_line` work together: the blocks give each identity
 * register and label, `id_text` turns one read reply into text, and `id_line` joins the eleven
 * texts after their labels. `list_pick` and `math_item_pick` map a value read back to the entry a
 * box selects.
 */
#include "settings/settings_map.h"

#include <algorithm>

#include "core/number_scan.h"

namespace meter {

namespace {

// The load step selects the first entry of `Combo2`(1) to `Combo2`(31) only.
constexpr int last_box_loaded = 31;

}  // namespace

// Empty when first is greater than last; (12, 38) gives the 27 rows 12, 13, …, 38.
std::vector<int> rows_from_to(int first, int last) {
  std::vector<int> rows;
  for (int r = first; r <= last; ++r) rows.push_back(r);
  return rows;
}

// A list row carries the empty tag. The return after the switch is reached only for a value
// outside the enumerators.
QString kind_tag(RowKind kind) {
  switch (kind) {
    case RowKind::list: return QString();
    case RowKind::real: return QStringLiteral("1");
    case RowKind::integer: return QStringLiteral("2");
    case RowKind::math_item: return QStringLiteral("3");
    case RowKind::list16: return QStringLiteral("4");
  }
  return QString();
}

// The fallback to `list` covers only a value outside the enumerators.
WriteRule WriteRules::of(RowKind kind) const {
  switch (kind) {
    case RowKind::list: return list;
    case RowKind::real: return real;
    case RowKind::integer: return integer;
    case RowKind::math_item: return math_item;
    case RowKind::list16: return list16;
  }
  return list;
}

// Searches the seven rules in the order listed, so when two rules share a kind the earlier one
// wins. A kind that no rule names gets `other` as its form. With the velmar rules, kind 1 finds
// `enable` (int32), kind 2 finds `limit` (float32), and kind 3 matches none, giving {3, float32}.
WriteRule WriteRules::of_kind(int16_t kind) const {
  for (const WriteRule& r : {enable, limit, list, real, integer, math_item, list16})
    if (r.kind == kind) return r;
  return {kind, other};
}

// Register 64 gives "64".
QString reg_tag(const ParamRow& row) { return QString::number(row.reg); }

// The value box is `Combo2`(row − 11). Rows with entries whose box index is at most 31, that is
// rows up to 42, start on entry 0. Every other row shows its design text with no entry selected.
BoxStart start_box(const ParamRow& row) {
  // Row 25 (box 14, entries " 3" and " 6") gives {0, " 3"}. Row 13 (no entries) gives {-1, ""}.
  // Row 43 (box 32) gives {-1} with its design text, even though it has entries.
  if (row.row - 11 <= last_box_loaded && !row.entries.isEmpty()) return {0, row.entries.front()};
  return {-1, row.design_text};
}

// A linear search; an empty `rows` checks nothing.
bool Preset::checks(int row) const { return std::find(rows.begin(), rows.end(), row) != rows.end(); }

bool SettingsMap::reads(RowKind kind) const {
  return std::find(read_kinds.begin(), read_kinds.end(), kind) != read_kinds.end();
}

bool SettingsMap::starts_checked(int row) const {
  return std::find(start_checked.begin(), start_checked.end(), row) != start_checked.end();
}

// The first row with that number, or null when there is none. The pointer points into `params` and
// stays good only while `params` is not changed.
const ParamRow* SettingsMap::param(int row) const {
  for (const ParamRow& p : params)
    if (p.row == row) return &p;
  return nullptr;
}

// The lambda runs on the first call only; C++ static-local initialization also makes concurrent
// first calls wait for it.
const SettingsMap& velmar_settings_map() {
  static const SettingsMap map = [] {
    const QStringList off_on{"关", "开"};
    const QStringList stop_start_clear{"停止", "启动", "清零"};
    const QStringList disabled_enabled{"禁用", "启用"};
    SettingsMap m;
    const char* alarm_captions[] = {"电压报警",     "电流报警",     "有功功率报警",   "视在功率报警",
                                    "无功功率报警", "功率因数报警", "电压频率报警",   "电流频率报警",
                                    "电压峰值报警", "电流峰值报警", "电压总谐波报警", "电流总谐波报警"};
    // Each alarm takes six registers from 128 + 6i: the enable flag at reg, then the upper and
    // lower limits at reg + 2 and reg + 4. Alarm 0 starts at 128 and alarm 11 at 194, so the
    // twelve alarms end at 199, just below row 40's register 200.
    for (int i = 0; i < 12; ++i) m.alarms.push_back({i, uint16_t(128 + 6 * i), alarm_captions[i]});
    // Each row's register is its value's first word; the next row starts two registers later, from
    // 64 to 116. Row 39 sits at 126 and rows 40–44 at 200–208. The fifth member of row 43 sets its
    // design text.
    m.params = {
        {12, 64, "电压电流倍率：", RowKind::list, off_on},
        {13, 66, "电压倍率：", RowKind::real, {}},
        {14, 68, "电流倍率：", RowKind::real, {}},
        {15, 70, "功率倍率：", RowKind::real, {}},
        {16, 72, " 外接电流  传感器系数：", RowKind::real,
         {"三相四线，三元件", "三相三线，二元件", "三相三线，三元件", "一相二线，一元件"}},
        {17, 74, "设置同步源：", RowKind::list, {"电压", "电流", "无"}},
        {18, 76, "数据更新  间隔时间：", RowKind::list, {"0.1秒", "0.25秒", "0.5秒", "1秒", "2秒", "5秒"}},
        {19, 78, "求平均是否打开：", RowKind::list, {"否", "是"}},
        {20, 80, "求平均算法：", RowKind::list, {"线性平均", "指数平均"}},
        {21, 82, "求平均的次数:", RowKind::list, {"8次", "16次", "32次", "64次"}},
        {22, 84, "设置数学运算项：", RowKind::math_item,
         {"1(电压波峰系数) ", "4(电流波峰系数)", "7(A+B)", "8(A-B)", "9(A×B)", "10(A÷B)", "11(A÷B2)",
          "12(A2÷B)", "13(平均功率)"}},
        {23, 86, "设置波峰系数：", RowKind::list, {" 3", " 6"}},
        {24, 88, "积分：", RowKind::list, stop_start_clear},
        {25, 90, "积分时间：", RowKind::integer, {" 3", " 6"}},
        {26, 92, "数据记录：", RowKind::list, stop_start_clear},
        {27, 94, "记录时间间隔：", RowKind::integer, {" 3", " 6"}},
        {28, 96, "记录模式：", RowKind::list, {"记满停止", "循环记录"}},
        {29, 98, "谐波显示：", RowKind::list, {"不显", "显示"}},
        {30, 100, "谐波PLL源：", RowKind::list, {"电压", "电流"}},
        {31, 102, "谐波标准：", RowKind::list, {"IEC", "CSA"}},
        {32, 104, "电压量程：", RowKind::list, {"自动", "600V", "40V"}},
        {33, 106, "电流量程：", RowKind::list, {"自动", "40A", "20A", "0.1A", "外接传感器"}},
        {34, 108, "测量模式：", RowKind::list, {"0(RMS)", "1(AC)2", "2(DC)", "3(V-MEAN)"}},
        {35, 110, "按键保护：", RowKind::list, {"不保护", "保护"}},
        {36, 112, "锁定数据：", RowKind::list, {"解锁", "锁定"}},
        {37, 114, "最大值保持：", RowKind::list, disabled_enabled},
        {38, 116, "设置滤波：", RowKind::list, disabled_enabled},
        {39, 126, "报警总控制：", RowKind::list, off_on},
        {40, 200, "报警延迟次数：", RowKind::integer, {}},
        {41, 202, "允许零点报警：", RowKind::list, off_on},
        {42, 204, "继电器动作方式：", RowKind::list, {"高低模式", "合格不合格模式"}},
        {43, 206, "允许报警闪烁：", RowKind::list, off_on, "关"},
        {44, 208, "报警声音长度：", RowKind::integer, {}},
    };
    // Rows 12–38 are checked at start, which is 27 rows; rows 39–44 and the alarm rows 0–11 start
    // clear.
    m.start_checked = rows_from_to(12, 38);
    // `Option1`(0) repeats the start state, (1) checks nothing, and (2) checks rows 0–44, which
    // covers the twelve alarm rows as well as every parameter row.
    m.presets = {Preset{"常规", m.start_checked}, Preset{"全不选", {}}, Preset{"全选", rows_from_to(0, 44)}};
    // `list16` is left out, so a row of that kind counts as unread.
    m.read_kinds = {RowKind::list, RowKind::real, RowKind::integer, RowKind::math_item};
    // A value that a box refuses leaves that box as `take` leaves it, and the read goes on to the
    // next row.
    m.refusal_ends_read = false;
    // `TX_set`: kind 1 a 32-bit integer, any other kind a float.
    const WriteRule int32{1, Form::int32}, float32{2, Form::float32};
    // Taken in field order: enable int32 (kind 1), limit float32 (kind 2), then list, real,
    // integer, math_item and list16, with float32 for any other kind.
    m.rules = {int32, float32, int32, float32, int32, int32, int32, Form::float32};
    return m;
  }();
  return map;
}

// Block k starts at register 2 + 3k, so block 0 is at 2 and block 10 at 32; the eleven blocks
// cover registers 2 to 34. The array is built once.
const std::array<IdBlock, 11>& id_blocks() {
  static const std::array<IdBlock, 11> blocks = [] {
    const char* labels[] = {"仪表型号:",  "软件版本:",  "硬件版本:",  "扩展功能1:", "扩展功能2:", "扩展功能3:",
                            "扩展功能4:", "扩展功能5:", "扩展功能6:", "扩展功能7:", "扩展功能8:"};
    std::array<IdBlock, 11> b;
    for (int k = 0; k < 11; ++k) b[k] = {uint16_t(2 + id_regs * k), labels[k]};
    return b;
  }();
  return blocks;
}

QString id_text(const std::optional<QByteArray>& reply, const QString& suffix) {
  // A read reply starts with three bytes (slave, function, byte count) before its data; six
  // characters are two per register.
  constexpr int first = 3, chars = 2 * id_regs;
  // A failed read and a reply shorter than 9 bytes both give two spaces, without the suffix.
  if (!reply || reply->size() < first + chars) return QStringLiteral("  ");
  // For an 11-byte reply (3 header, 6 data, 2 CRC), bytes 3 to 8 become six characters, one per
  // byte value.
  return QString::fromLatin1(reply->mid(first, chars)) + suffix;
}

// The label and the text are joined with no separator; texts[k] follows block k's label.
QString id_line(const std::array<QString, 11>& texts) {
  QString line;
  for (size_t k = 0; k < texts.size(); ++k) line += id_blocks()[k].label + texts[k];
  return line;
}

// 3 entries and v = 2 give index 2; v = 3 or v = −1 give nothing.
std::optional<int> list_pick(const QStringList& entries, int64_t v) {
  if (v < 0 || v >= entries.size()) return std::nullopt;
  return int(v);
}

// Returns the first entry whose scanned number fits and equals the code; when no entry matches,
// the result is nothing.
std::optional<int> math_item_pick(const QStringList& entries, int64_t code) {
  for (int i = 0; i < entries.size(); ++i) {
    const NumberScan n = scan_number(entries[i].toStdString());
    // The test is exact equality on doubles, so the entry's number must be exactly the integer
    // code.
    if (n && n.fits && n.value == double(code)) return i;
  }
  return std::nullopt;
}

}  // namespace meter
