/*
 * Routes the program's message boxes and save dialogs through one replaceable MsgSeam object, held
 * in a function-local static and created on first use as the Qt-backed QtSeam. set_msg swaps in
 * another implementation and returns the previous one; passing null restores the Qt one, so msg()
 * has an object to call. Titles left empty fall back to the application title kept by
 * set_app_title. message_box and save_dialog build the Qt dialogs with their defaults, and
 * xls_save_request fills a save request for a time-stamped spreadsheet.
 */
#include "widgets/dialogs/msg_seam.h"

#include "core/format.h"
#include "core/globals.h"
#include "widgets/dialogs/real_dialogs.h"

namespace meter {

namespace {

QString& title_store() {
  // Created on first call and empty until set_app_title stores a title.
  static QString title;
  return title;
}


// The real dialogs, modal on the caller's window.
class QtSeam : public MsgSeam {
 public:
  void ok(QWidget* parent, const QString& text, const QString& title) override {
    // exec blocks until the box closes; the returned unique_ptr deletes the box at the end of the
    // statement.
    message_box(parent, text, title, QMessageBox::Ok)->exec();
  }
  bool ok_cancel(QWidget* parent, const QString& text, const QString& title) override {
    return ask(parent, text, title, QMessageBox::Ok, QMessageBox::Cancel);
  }
  bool retry_cancel(QWidget* parent, const QString& text, const QString& title) override {
    return ask(parent, text, title, QMessageBox::Retry, QMessageBox::Cancel);
  }
  std::optional<QString> save_file(QWidget* parent, const SaveRequest& req) override {
    const std::unique_ptr<QFileDialog> dlg = save_dialog(parent, req);
    // Cancel or no chosen file gives nothing; otherwise the first selected path.
    if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return std::nullopt;
    return dlg->selectedFiles().first();
  }

 private:
  static bool ask(QWidget* parent, const QString& text, const QString& title,
                  QMessageBox::StandardButton yes, QMessageBox::StandardButton no) {
    // True only for the first button; Escape presses the second, which message_box sets as the
    // escape button.
    return message_box(parent, text, title, yes, no)->exec() == yes;
  }
};

std::unique_ptr<MsgSeam>& seam_store() {
  // Created on first use, so msg() works before any set_msg.
  static std::unique_ptr<MsgSeam> seam = std::make_unique<QtSeam>();
  return seam;
}

}  // namespace

void set_app_title(const QString& title) { title_store() = title; }
QString app_title() { return title_store(); }
QString box_title(const QString& title) { return title.isEmpty() ? app_title() : title; }

MsgSeam& msg() { return *seam_store(); }

std::unique_ptr<MsgSeam> set_msg(std::unique_ptr<MsgSeam> seam) {
  // The old seam is taken out before the new one is stored, so the caller gets it back to restore
  // later.
  std::unique_ptr<MsgSeam> old = std::move(seam_store());
  seam_store() = seam ? std::move(seam) : std::make_unique<QtSeam>();
  return old;
}

void msg_ok(QWidget* parent, const QString& text, const QString& title) {
  msg().ok(parent, text, title);
}

std::unique_ptr<QMessageBox> message_box(QWidget* parent, const QString& text, const QString& title,
                                         QMessageBox::StandardButton yes, QMessageBox::StandardButton no) {
  // yes | no shows both buttons; with no as NoButton only yes shows and no escape button is set.
  auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, box_title(title), text, yes | no, parent);
  box->setDefaultButton(yes);
  if (no != QMessageBox::NoButton) box->setEscapeButton(no);
  return box;
}

std::unique_ptr<QFileDialog> save_dialog(QWidget* parent, const SaveRequest& req) {
  auto dlg = std::make_unique<QFileDialog>(parent, box_title(req.title), req.folder, req.filter);
  // Qt's own dialog speaks the programs' language; a desktop's native one, the machine's locale.
  dlg->setOption(QFileDialog::DontUseNativeDialog);
  dlg->setAcceptMode(QFileDialog::AcceptSave);
  dlg->setFileMode(QFileDialog::AnyFile);
  dlg->setDefaultSuffix(req.default_ext);
  // Overwrite confirmation stays on, so choosing an existing file asks first.
  dlg->setOption(QFileDialog::DontConfirmOverwrite, false);
  if (!req.file_name.isEmpty()) dlg->selectFile(req.file_name);
  return dlg;
}

SaveRequest xls_save_request(const QString& word) {
  SaveRequest req;
  req.folder = xls_path;
  // The name is word followed by the current date and time written by fmt_date, in the folder
  // xls_path.
  req.file_name = word + fmt_date(QDateTime::currentDateTime(), QStringLiteral("(YYMMDDhhmmss)"));
  req.default_ext = QStringLiteral("xlsx");
  req.filter = QStringLiteral("*.xlsx *.XLSX");
  return req;
}

}  // namespace meter
