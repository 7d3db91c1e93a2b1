#pragma once
// The property store a window definition keeps for a control: named values with defaults. Keys
// match without regard to case; a value equal to its default is left out. As a document it is
// UTF-8 text, one "Key=Value" a line (blank lines and lines starting with '#' are skipped), so a
// window's design can carry it as a file or a resource.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace meter {

// A font as stored: "Name,Size" followed by any of ",Bold", ",Italic", ",Underline",
// ",Strikethrough".
struct StoredFont {
  QString name;
  double size = 0;  // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;

  bool operator==(const StoredFont& o) const;
  bool operator!=(const StoredFont& o) const { return !(*this == o); }
  QString to_text() const;
  static std::optional<StoredFont> from_text(const QString& text);
};

class PropStore {
 public:
  virtual ~PropStore() = default;

  // Replaces the contents with the document's; on a malformed line nothing changes.
  bool read_text(const QByteArray& doc, QString* error = nullptr);
  QByteArray to_text() const;

  // The stored text of a key, or nothing when it is not stored.
  virtual std::optional<QString> text(const QString& key) const;
  void set_text(const QString& key, const QString& value);  // keeps the key's place
  void remove(const QString& key);
  QStringList keys() const;  // in the order first written
  bool empty() const { return entries_.empty(); }

  // Reads give the default for a key not stored or a text that does not read as the type.
  int32_t read_i32(const QString& key, int32_t def) const;
  int16_t read_i16(const QString& key, int16_t def) const;
  bool read_flag(const QString& key, bool def) const;  // "True"/"False" or a number, not 0 true
  float read_f32(const QString& key, float def) const;
  double read_f64(const QString& key, double def) const;
  StoredFont read_font(const QString& key, const StoredFont& def) const;
  QImage read_picture(const QString& key) const;  // base64 of an image file; null when none

  void write_i32(const QString& key, int32_t v, int32_t def);
  void write_i16(const QString& key, int16_t v, int16_t def);
  void write_flag(const QString& key, bool v, bool def);
  void write_f32(const QString& key, float v, float def);
  void write_f64(const QString& key, double v, double def);
  void write_font(const QString& key, const StoredFont& v, const StoredFont& def);
  void write_picture(const QString& key, const QImage& v);  // default none; stored as PNG

 private:
  int find(const QString& key) const;

  std::vector<std::pair<QString, QString>> entries_;
};

// A pixel value stored in twips, read back: the stored number rounded to an integer,
// integer-divided by the twips per pixel rounded to an integer (halves to even, quotient
// truncated). Saturates at the 64-bit range; NaN and a factor that rounds to 0 give 0.
int64_t twips_to_px(double twips, double twips_per_px);

}  // namespace meter
