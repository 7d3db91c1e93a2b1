// The grid's own workbook file (.vts): UTF-8 JSON, one cell a line so designs diff well.
//
// {
//   "format": "grid-workbook",
//   "version": 1,
//   "active_sheet": 1,
//   "sheets": [
//     {
//       "name": "数据",
//       "rows": 1,                      row count (last row in use)
//       "cols": 27,                     columns shown
//       "min_rows": 0,                  rows a view shows at least (optional)
//       "headings": [[1, "时间"]],      column, heading (optional)
//       "widths": [[1, 120]],           column, pixels at zoom 100 (optional)
//       "cells": [
//         [1, 1, "时间"]                row, column, text (newlines allowed)
//       ]
//     }
//   ]
// }
#include "core/workbook/workbook.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cmath>
#include <limits>
#include <optional>

namespace meter {

namespace {

// Written as the format tag and required on reading, so other JSON files are refused.
constexpr char kTag[] = "grid-workbook";
// Reading refuses any file whose version is above this value.
constexpr int kVersion = 1;
constexpr int32_t kMaxIndex = std::numeric_limits<int32_t>::max();

IoResult fail(const QString& path, const QString& what) {
  return {false, QStringLiteral("%1: %2").arg(path, what)};
}

// Accepts only a JSON number that is whole and lies within lo..INT32_MAX: 3.0 gives 3, while 2.5,
// NaN or a string give nothing. Callers pass lo 1 for rows, columns, sheets and the version, and 0
// for counts and pixel widths.
std::optional<int32_t> to_int(const QJsonValue& v, int32_t lo) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (d != std::floor(d) || d < lo || d > kMaxIndex) return std::nullopt;
  return int32_t(d);
}

// A text as the file will hold it once written: JSON may escape half of a surrogate pair
// ("\ud800"), which UTF-8 cannot carry; cells are kept as UTF-8 anyway.
QString saved_text(const QJsonValue& v) { return QString::fromUtf8(v.toString().toUtf8()); }

// Reads one sheet; an empty text on success, else what is wrong.
QString read_sheet(const QJsonObject& o, Sheet& sh) {
  // Fields are stored in sh as they are read, so a failure leaves it half set; read_vts then
  // discards the whole vector.
  if (!o.value("name").isString()) return QStringLiteral("missing sheet name");
  sh.name = saved_text(o.value("name"));
  const auto rows = to_int(o.value("rows"), 0);
  const auto cols = to_int(o.value("cols"), 0);
  if (!rows || !cols) return QStringLiteral("sheet \"%1\": bad row or column count").arg(sh.name);
  sh.rows = *rows;
  sh.cols = *cols;
  // min_rows may be left out and then stays 0, but a value that is present must be valid.
  if (o.contains("min_rows")) {
    const auto min_rows = to_int(o.value("min_rows"), 0);
    if (!min_rows) return QStringLiteral("sheet \"%1\": bad min_rows").arg(sh.name);
    sh.min_rows = *min_rows;
  }
  // A headings or widths key that is not a list is an error. A missing key gives an empty array,
  // so the loops below skip it.
  for (const char* key : {"headings", "widths"})
    if (o.contains(key) && !o.value(key).isArray())
      return QStringLiteral("sheet \"%1\": %2 is not a list").arg(sh.name, key);
  for (const QJsonValue& v : o.value("headings").toArray()) {
    const QJsonArray a = v.toArray();
    // at() past the end of a short array yields an undefined value, which to_int rejects. That is
    // why the size check can follow it.
    const auto col = to_int(a.at(0), 1);
    if (a.size() != 2 || !col || !a.at(1).isString())
      return QStringLiteral("sheet \"%1\": bad heading").arg(sh.name);
    // A later pair for the same column replaces the earlier one.
    sh.headings[*col] = saved_text(a.at(1));
  }
  for (const QJsonValue& v : o.value("widths").toArray()) {
    const QJsonArray a = v.toArray();
    const auto col = to_int(a.at(0), 1);
    const auto px = to_int(a.at(1), 0);
    if (a.size() != 2 || !col || !px) return QStringLiteral("sheet \"%1\": bad width").arg(sh.name);
    sh.widths[*col] = *px;
  }
  // Unlike headings and widths, cells must be present.
  if (!o.value("cells").isArray()) return QStringLiteral("sheet \"%1\": no cells").arg(sh.name);
  for (const QJsonValue& v : o.value("cells").toArray()) {
    const QJsonArray a = v.toArray();
    const auto row = to_int(a.at(0), 1);
    const auto col = to_int(a.at(1), 1);
    if (a.size() != 3 || !row || !col || !a.at(2).isString())
      return QStringLiteral("sheet \"%1\": bad cell entry").arg(sh.name);
    // A cell that already holds text means the entry repeats. An entry with empty text stores
    // nothing.
    if (!sh.cells.get(*row, *col).isEmpty())
      return QStringLiteral("sheet \"%1\": cell (%2, %3) given twice").arg(sh.name).arg(*row).arg(*col);
    sh.cells.put(*row, *col, a.at(2).toString());
  }
  // Raises cols to cover the rightmost cell that holds text; rows is kept as read.
  sh.cols = std::max(sh.cols, sh.cells.last_col());
  return QString();
}

void put_string(QByteArray& out, const char* s, size_t n) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
}

// Converts once to UTF-8 so that both overloads share the same escaping.
void put_string(QByteArray& out, const QString& s) {
  const QByteArray u = s.toUtf8();
  put_string(out, u.constData(), size_t(u.size()));
}

// Writes [column, value] pairs in map order, columns ascending. An empty map writes no key at all,
// which read_sheet accepts.
template <class Pairs, class PutValue>
void put_pairs(QByteArray& out, const char* key, const Pairs& pairs, PutValue put_value) {
  if (pairs.empty()) return;
  out += ",\n      \"";
  out += key;
  out += "\": [";
  bool first = true;
  for (const auto& [col, value] : pairs) {
    if (!first) out += ", ";
    first = false;
    out += '[' + QByteArray::number(col) + ", ";
    put_value(value);
    out += ']';
  }
  out += ']';
}

// Builds the text by hand, with keys in a fixed order and one cell per line; each item after the
// first starts with its comma.
QByteArray to_json(const std::vector<Sheet>& sheets, int active) {
  QByteArray out;
  out += "{\n  \"format\": \"";
  out += kTag;
  out += "\",\n  \"version\": " + QByteArray::number(kVersion);
  out += ",\n  \"active_sheet\": " + QByteArray::number(active);
  out += ",\n  \"sheets\": [";
  for (size_t i = 0; i < sheets.size(); ++i) {
    const Sheet& sh = sheets[i];
    out += i ? ",\n    {\n      \"name\": " : "\n    {\n      \"name\": ";
    put_string(out, sh.name);
    out += ",\n      \"rows\": " + QByteArray::number(sh.rows);
    out += ",\n      \"cols\": " + QByteArray::number(sh.cols);
    out += ",\n      \"min_rows\": " + QByteArray::number(sh.min_rows);
    put_pairs(out, "headings", sh.headings, [&](const QString& t) { put_string(out, t); });
    put_pairs(out, "widths", sh.widths, [&](int px) { out += QByteArray::number(px); });
    out += ",\n      \"cells\": [";
    bool first = true;
    sh.cells.for_each([&](int32_t row, int32_t col, std::string_view text) {
      out += first ? "\n        [" : ",\n        [";
      first = false;
      out += QByteArray::number(row) + ", " + QByteArray::number(col) + ", ";
      put_string(out, text.data(), text.size());
      out += ']';
    });
    // A sheet without cells closes its list on the same line, as "cells": [].
    out += first ? "]\n    }" : "\n      ]\n    }";
  }
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace

// Everything is read into a local vector, which replaces sheets_ only once every check has passed,
// so a failed read leaves the workbook unchanged.
IoResult Workbook::read_vts(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail(path, file.errorString());
  const QByteArray data = file.readAll();
  // Catches a read error that happens after a successful open, so it is not reported as bad JSON.
  if (file.error() != QFileDevice::NoError) return fail(path, file.errorString());
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
  if (err.error != QJsonParseError::NoError)
    return fail(path, QStringLiteral("not a grid workbook (%1 at byte %2)").arg(err.errorString()).arg(err.offset));
  // A top-level array gives an empty object here, which then fails the format tag check.
  const QJsonObject root = doc.object();
  if (root.value("format").toString() != QLatin1String(kTag))
    return fail(path, QStringLiteral("not a grid workbook (no \"%1\" format tag)").arg(kTag));
  const auto version = to_int(root.value("version"), 1);
  if (!version) return fail(path, QStringLiteral("bad workbook version"));
  if (*version > kVersion)
    return fail(path, QStringLiteral("workbook version %1 is newer than this program reads (%2)").arg(*version).arg(kVersion));
  const QJsonArray sheets = root.value("sheets").toArray();
  if (sheets.isEmpty()) return fail(path, QStringLiteral("workbook without sheets"));
  std::vector<Sheet> read(size_t(sheets.size()));
  for (qsizetype i = 0; i < sheets.size(); ++i) {
    if (!sheets.at(i).isObject()) return fail(path, QStringLiteral("sheet %1 is not an object").arg(i + 1));
    const QString what = read_sheet(sheets.at(i).toObject(), read[size_t(i)]);
    if (!what.isEmpty()) return fail(path, what);
  }
  // Checked only after the sheets are read, because its upper bound is the number of sheets read.
  const auto active = to_int(root.value("active_sheet"), 1);
  if (!active || *active > int32_t(read.size())) return fail(path, QStringLiteral("bad active sheet"));
  sheets_ = std::move(read);
  active_ = *active;
  return {};
}

// QSaveFile writes to a temporary file and renames it on commit, so the target keeps its old
// contents if any step fails.
IoResult Workbook::write_vts(const QString& path) const {
  const QByteArray data = to_json(sheets_, active_);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(path, file.errorString());
  // A short write cancels the save so that commit is never reached. errorString is taken before
  // cancelling.
  if (file.write(data) != data.size()) {
    const QString why = file.errorString();
    file.cancelWriting();
    return fail(path, why);
  }
  if (!file.commit()) return fail(path, file.errorString());
  return {};
}

}  // namespace meter
