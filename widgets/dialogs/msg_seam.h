#pragma once
// Every message box, question and save dialog goes through here, so tests can answer them.
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace meter {

struct SaveRequest {
  QString title;
  QString folder;        // initial folder
  QString file_name;     // initial file name, without extension
  QString default_ext;   // "xlsx"
  QString filter;        // "*.xlsx *.XLSX"
};

// The description of a save dialog that the user cancelled, where a window reports it.
inline const QString save_cancelled = QStringLiteral("已取消保存");

// The export dialog of every window: an .xlsx named word & "(YYMMDDhhmmss)" in `xls_path`.
SaveRequest xls_save_request(const QString& word);

class MsgSeam {
 public:
  virtual ~MsgSeam() = default;
  virtual void ok(QWidget* parent, const QString& text, const QString& title) = 0;
  virtual bool ok_cancel(QWidget* parent, const QString& text, const QString& title) = 0;
  virtual bool retry_cancel(QWidget* parent, const QString& text, const QString& title) = 0;
  // Chosen path (overwrite confirmed), or nothing when cancelled.
  virtual std::optional<QString> save_file(QWidget* parent, const SaveRequest& req) = 0;
};

// The program's title, used when a box gives none.
void set_app_title(const QString& title);
QString app_title();
// The title a box shows: its own when given, else the program's.
QString box_title(const QString& title);

MsgSeam& msg();
// Replaces the seam (tests); returns the previous one. nullptr restores the real dialogs.
std::unique_ptr<MsgSeam> set_msg(std::unique_ptr<MsgSeam> seam);

// Convenience forms with the program's title.
void msg_ok(QWidget* parent, const QString& text, const QString& title = QString());

}  // namespace meter
