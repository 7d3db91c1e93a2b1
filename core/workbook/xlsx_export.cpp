// Excel export through libxlsxwriter. Constant-memory mode streams rows in order, so the
// export costs what the cells cost; the file appears under its name only when written whole.
// Number texts go in as numbers with the format of their shown decimals.
#include "core/workbook/excel_cell.h"
#include "core/workbook/workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace meter {

namespace {

IoResult fail(const QString& path, const QString& what) {
  return {false, QStringLiteral("%1: %2").arg(path, what)};
}

QString lxw_text(lxw_error e) { return QString::fromUtf8(lxw_strerror(e)); }

// A fresh hidden file beside the target, created with the user's usual permissions.
class TempBeside {
 public:
  explicit TempBeside(const QString& target) {
    const QFileInfo fi(target);
    for (int attempt = 0; attempt < 16 && name_.isEmpty(); ++attempt) {
      // Shortened so that a long target name still leaves room for the suffix.
      const QString name = fi.absolutePath() + "/." + fi.fileName().left(64) + '.' +
                           QString::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
      const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        name_ = name;
      } else if (errno != EEXIST) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
      }
    }
    if (name_.isEmpty() && error_.isEmpty()) error_ = QStringLiteral("no free temporary name");
  }
  ~TempBeside() {
    if (!name_.isEmpty()) QFile::remove(name_);
  }
  const QString& name() const { return name_; }
  const QString& error() const { return error_; }
  // Atomically replaces the target; the temporary is gone afterwards either way.
  QString move_to(const QString& target) {
    if (std::rename(QFile::encodeName(name_).constData(), QFile::encodeName(target).constData()) != 0)
      return QString::fromLocal8Bit(std::strerror(errno));
    name_.clear();
    return QString();
  }

 private:
  QString name_;
  QString error_;
};

// The workbook's number formats, one object per format text; a workbook has only a few, and
// the last one used is nearly always the next.
class NumberFormats {
 public:
  explicit NumberFormats(lxw_workbook* wb) : wb_(wb) {}
  lxw_format* get(const std::string& code) {
    if (last_ < made_.size() && made_[last_].first == code) return made_[last_].second;
    for (last_ = 0; last_ < made_.size(); ++last_)
      if (made_[last_].first == code) return made_[last_].second;
    lxw_format* f = workbook_add_format(wb_);
    format_set_num_format(f, code.c_str());
    made_.emplace_back(code, f);
    return f;
  }

 private:
  lxw_workbook* wb_;
  std::vector<std::pair<std::string, lxw_format*>> made_;
  size_t last_ = 0;
};

// Writes one sheet's cells; LXW_NO_ERROR or the first failure with the cell it hit.
lxw_error write_sheet(lxw_workbook* wb, lxw_worksheet* ws, const Sheet& sh, NumberFormats& formats, QString& where) {
  for (const auto& [col, px] : sh.widths) {
    const lxw_error e = worksheet_set_column_pixels(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), uint32_t(px), nullptr);
    if (e != LXW_NO_ERROR) {
      where = QStringLiteral("width of column %1").arg(col);
      return e;
    }
  }
  lxw_format* wrap = workbook_add_format(wb);
  format_set_text_wrap(wrap);
  const lxw_row_t offset = sh.headings.empty() ? 0 : 1;
  if (offset) {
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    for (const auto& [col, text] : sh.headings) {
      const QByteArray u = text.toUtf8();
      const lxw_error e = worksheet_write_string(ws, 0, lxw_col_t(col - 1), u.constData(), bold);
      if (e != LXW_NO_ERROR) {
        where = QStringLiteral("heading of column %1").arg(col);
        return e;
      }
    }
    worksheet_freeze_panes(ws, 1, 0);
  }
  lxw_error e = LXW_NO_ERROR;
  std::string text_z;  // the library takes texts ending in a null
  sh.cells.for_each([&](int32_t row, int32_t col, std::string_view text) {
    if (e != LXW_NO_ERROR) return;
    const lxw_row_t r = lxw_row_t(row - 1) + offset;
    const lxw_col_t c = lxw_col_t(col - 1);
    if (const auto n = excel_number(text)) {
      e = worksheet_write_number(ws, r, c, n->value, n->format.empty() ? nullptr : formats.get(n->format));
    } else {
      text_z.assign(text);
      e = worksheet_write_string(ws, r, c, text_z.c_str(), text.find('\n') == std::string_view::npos ? nullptr : wrap);
    }
    if (e != LXW_NO_ERROR) where = QStringLiteral("cell (%1, %2)").arg(row).arg(col);
  });
  return e;
}

}  // namespace

IoResult Workbook::write_xlsx(const QString& path) const {
  TempBeside tmp(path);
  if (tmp.name().isEmpty()) return fail(path, tmp.error());
  const QByteArray tmp_name = QFile::encodeName(tmp.name());
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(tmp_name.constData(), &options);
  if (!wb) return fail(path, QStringLiteral("cannot start the workbook"));
  NumberFormats formats(wb);
  QString failure;
  for (int s = 1; s <= sheet_count() && failure.isEmpty(); ++s) {
    const Sheet& sh = sheet(s);
    const QByteArray name = sh.name.toUtf8();
    const char* lxw_name = name.isEmpty() ? nullptr : name.constData();
    lxw_worksheet* ws = workbook_add_worksheet(wb, lxw_name);
    if (!ws) {
      const lxw_error why = lxw_name ? workbook_validate_sheet_name(wb, lxw_name) : LXW_NO_ERROR;
      failure = QStringLiteral("sheet \"%1\": %2")
                    .arg(sh.name, why != LXW_NO_ERROR ? lxw_text(why) : QStringLiteral("cannot add the sheet"));
      break;
    }
    QString where;
    const lxw_error e = write_sheet(wb, ws, sh, formats, where);
    if (e != LXW_NO_ERROR) failure = QStringLiteral("sheet \"%1\", %2: %3").arg(sh.name, where, lxw_text(e));
  }
  // Closing also frees the library's workbook, so it runs on the failure path too.
  errno = 0;
  const lxw_error closed = workbook_close(wb);
  if (!failure.isEmpty()) return fail(path, failure);
  if (closed != LXW_NO_ERROR) {
    const int err = errno;
    return fail(path, lxw_text(closed) + (err ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(err))) : QString()));
  }
  const QString moved = tmp.move_to(path);
  if (!moved.isEmpty()) return fail(path, moved);
  return {};
}

}  // namespace meter
