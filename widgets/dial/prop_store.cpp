/*
 * Keeps a control's properties as an ordered list of key and text pairs and converts them to and
 * from typed values and a line-based text document. Every typed read goes through text, which
 * finds the key without regard to case, and falls back to the caller's default when the key is
 * absent or its text does not parse. Every typed write removes the key when the value equals the
 * default, so only changed settings are stored. Numbers are written as the shortest text that
 * reads back the same, fonts as comma-separated words, and pictures as base64 PNG.
 */
#include "widgets/dial/prop_store.h"

#include <QBuffer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace meter {

namespace {

// Shortest text that reads back as the same number.
template <typename T>
QString number_text(T v) {
  char buf[64];
  // Without a precision, to_chars writes the shortest round-trip form, so 0.1f prints as 0.1; 64
  // characters hold any double or 64-bit integer.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, int(r.ptr - buf));
}

// A stored text as a number of type T; nothing when not stored, not a number or out of T's range.
template <typename T>
std::optional<T> to_number(const std::optional<QString>& t) {
  if (!t) return std::nullopt;
  bool ok = false;
  if constexpr (std::is_integral_v<T>) {
    // Integers parse as 64-bit and are then range-checked: "40000" is outside int16 and reads as
    // nothing, so the caller's default is used; "1.5" does not parse at all.
    const qlonglong v = t->toLongLong(&ok);
    if (!ok || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
      return std::nullopt;
    return T(v);
  } else {
    // Floating types parse as double; read_f32 narrows afterwards.
    const double v = t->toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
  }
}

}  // namespace

bool StoredFont::operator==(const StoredFont& o) const {
  return name == o.name && size == o.size && bold == o.bold && italic == o.italic &&
         underline == o.underline && strikethrough == o.strikethrough;
}

QString StoredFont::to_text() const {
  // Example: Arial at 8.25 points with bold set gives "Arial,8.25,Bold".
  QString t = name + ',' + number_text(size);
  if (bold) t += QStringLiteral(",Bold");
  if (italic) t += QStringLiteral(",Italic");
  if (underline) t += QStringLiteral(",Underline");
  if (strikethrough) t += QStringLiteral(",Strikethrough");
  return t;
}

std::optional<StoredFont> StoredFont::from_text(const QString& text) {
  const QStringList parts = text.split(',');
  // Name and size are required; an empty name or a size that does not parse rejects the whole
  // text.
  if (parts.size() < 2) return std::nullopt;
  StoredFont f;
  f.name = parts[0].trimmed();
  bool ok = false;
  f.size = parts[1].trimmed().toDouble(&ok);
  if (!ok || f.name.isEmpty()) return std::nullopt;
  // Style words match in any case and may repeat; any other word rejects the text, so read_font
  // keeps its default.
  for (int i = 2; i < parts.size(); ++i) {
    const QString w = parts[i].trimmed();
    if (w.compare(QLatin1String("Bold"), Qt::CaseInsensitive) == 0)
      f.bold = true;
    else if (w.compare(QLatin1String("Italic"), Qt::CaseInsensitive) == 0)
      f.italic = true;
    else if (w.compare(QLatin1String("Underline"), Qt::CaseInsensitive) == 0)
      f.underline = true;
    else if (w.compare(QLatin1String("Strikethrough"), Qt::CaseInsensitive) == 0)
      f.strikethrough = true;
    else
      return std::nullopt;
  }
  return f;
}

bool PropStore::read_text(const QByteArray& doc, QString* error) {
  // Parses into a separate store and moves its entries in only at the end, which is how an error
  // leaves the contents untouched.
  PropStore parsed;
  // A '\r' left by CRLF line ends is removed by trimmed below.
  const QStringList lines = QString::fromUtf8(doc).split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const int eq = int(line.indexOf('='));
    // Only the first '=' splits, so a value may itself contain '='; a line without '=' or with an
    // empty key fails with its 1-based line number.
    const QString key = eq < 0 ? QString() : line.left(eq).trimmed();
    if (key.isEmpty()) {
      if (error) *error = QStringLiteral("line %1: not Key=Value").arg(i + 1);
      return false;
    }
    // Through set_text a repeated key keeps its first place and its last value.
    parsed.set_text(key, line.mid(eq + 1).trimmed());
  }
  entries_ = std::move(parsed.entries_);
  return true;
}

QByteArray PropStore::to_text() const {
  QString out;
  for (const auto& [k, v] : entries_) out += k + '=' + v + '\n';
  return out.toUtf8();
}

int PropStore::find(const QString& key) const {
  // Linear search without regard to case, so "Radius" and "radius" are one key.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].first.compare(key, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

std::optional<QString> PropStore::text(const QString& key) const {
  const int i = find(key);
  if (i < 0) return std::nullopt;
  return entries_[size_t(i)].second;
}

// An existing entry keeps its position but takes this spelling of the key and the new value.
void PropStore::set_text(const QString& key, const QString& value) {
  const int i = find(key);
  if (i < 0)
    entries_.emplace_back(key, value);
  else
    entries_[size_t(i)] = {key, value};
}

void PropStore::remove(const QString& key) {
  const int i = find(key);
  if (i >= 0) entries_.erase(entries_.begin() + i);
}

QStringList PropStore::keys() const {
  QStringList k;
  for (const auto& e : entries_) k << e.first;
  return k;
}

int32_t PropStore::read_i32(const QString& key, int32_t def) const {
  return to_number<int32_t>(text(key)).value_or(def);
}

int16_t PropStore::read_i16(const QString& key, int16_t def) const {
  return to_number<int16_t>(text(key)).value_or(def);
}

bool PropStore::read_flag(const QString& key, bool def) const {
  const auto t = text(key);
  if (!t) return def;
  // "True" or "False" in any case first, then any integer, where 0 is false; other text such as
  // "yes" gives the default.
  if (t->compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (t->compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  const auto v = to_number<int64_t>(t);
  return v ? *v != 0 : def;
}

float PropStore::read_f32(const QString& key, float def) const {
  const auto v = to_number<double>(text(key));
  return v ? float(*v) : def;
}

double PropStore::read_f64(const QString& key, double def) const {
  return to_number<double>(text(key)).value_or(def);
}

StoredFont PropStore::read_font(const QString& key, const StoredFont& def) const {
  const auto t = text(key);
  if (!t) return def;
  return StoredFont::from_text(*t).value_or(def);
}

QImage PropStore::read_picture(const QString& key) const {
  const auto t = text(key);
  if (!t) return QImage();
  // The result is a null image when the text is not base64 of an image QImage can read.
  return QImage::fromData(QByteArray::fromBase64(t->toLatin1()));
}

void PropStore::write_i32(const QString& key, int32_t v, int32_t def) {
  // Removing at the default keeps the document to changed settings only.
  if (v == def)
    remove(key);
  else
    set_text(key, QString::number(v));
}

void PropStore::write_i16(const QString& key, int16_t v, int16_t def) {
  // Widened to int32, which writes the same decimal digits.
  write_i32(key, v, def);
}

void PropStore::write_flag(const QString& key, bool v, bool def) {
  if (v == def)
    remove(key);
  else
    set_text(key, v ? QStringLiteral("True") : QStringLiteral("False"));
}

void PropStore::write_f32(const QString& key, float v, float def) {
  // Exact comparison: a value differing from the default only in its last bit is still written.
  if (v == def)
    remove(key);
  else
    set_text(key, number_text(v));
}

void PropStore::write_f64(const QString& key, double v, double def) {
  if (v == def)
    remove(key);
  else
    set_text(key, number_text(v));
}

void PropStore::write_font(const QString& key, const StoredFont& v, const StoredFont& def) {
  if (v == def)
    remove(key);
  else
    set_text(key, v.to_text());
}

void PropStore::write_picture(const QString& key, const QImage& v) {
  // A null picture is the default, so it is removed rather than stored.
  if (v.isNull()) {
    remove(key);
    return;
  }
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  v.save(&buf, "PNG");
  set_text(key, QString::fromLatin1(png.toBase64()));
}

int64_t twips_to_px(double twips, double twips_per_px) {
  constexpr double lo = double(std::numeric_limits<int64_t>::min());
  constexpr double hi = 9223372036854774784.0;  // largest double below 2^63
  if (std::isnan(twips) || std::isnan(twips_per_px)) return 0;
  const int64_t t = int64_t(std::clamp(std::nearbyint(twips), lo, hi));
  const int64_t f = int64_t(std::clamp(std::nearbyint(twips_per_px), lo, hi));
  // Dividing by 0, or the lowest int64 by -1, has no int64 result, so both give 0. Example: 1500
  // twips at 15 twips per pixel gives 100, and a factor of 14.6 rounds to 15 with the same result.
  if (f == 0 || (f == -1 && t == std::numeric_limits<int64_t>::min())) return 0;
  return t / f;
}

}  // namespace meter
