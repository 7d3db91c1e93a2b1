// Qt's own texts under a locale that is not Chinese: the real save dialog and boxes of the
// message seam, built but not shown, and a socket's error description.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"
#include "widgets/dialogs/qt_translation.h"
#include "widgets/dialogs/real_dialogs.h"

using namespace meter;

namespace {

// Before the application starts, whoever runs the program: the locale most machines have.
const bool kCLocale = [] {
  qputenv("LC_ALL", "C");
  qunsetenv("LANGUAGE");
  return true;
}();

// A button's text as the user reads it: without its mnemonic, "保存(&S)" or "&Save".
QString shown(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\(&.\\)"))).remove('&'); }

QString accept_text(const QFileDialog& dlg) {
  const auto* box = dlg.findChild<QDialogButtonBox*>();
  if (!box) return QStringLiteral("(no button box)");
  for (QAbstractButton* b : box->buttons())
    if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) return shown(b->text());
  return QStringLiteral("(no accept button)");
}

// A connection to a loopback port that nobody listens on.
QString refused_description() {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost, 0)) return server.errorString();
  const quint16 port = server.serverPort();
  server.close();
  QTcpSocket socket;
  QSignalSpy failed(&socket, &QTcpSocket::errorOccurred);
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!failed.wait(30000)) return QStringLiteral("(no error)");
  return socket.errorString();
}

struct Texts {
  bool translation;  // from Qt's translations folder, or from one without the file
  QString save, ok, cancel, retry, refused;
};

TEST(QtTranslation, ChineseWhateverTheLocaleAndAsQtGivesThemWithoutTheFile) {
  ASSERT_TRUE(kCLocale);
  ASSERT_EQ(QLocale::system().name(), "C");
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  const Texts cases[] = {
      {true, "保存", "确定", "取消", "重试", "连接被拒绝"},
      {false, "Save", "OK", "Cancel", "Retry", "Connection refused"},
  };
  for (const Texts& c : cases) {
    SCOPED_TRACE(c.translation ? "Qt's translations folder" : "a folder without the translation");
    const std::unique_ptr<QTranslator> installed = install_qt_translation(c.translation ? QString() : empty.path());
    EXPECT_EQ(installed != nullptr, c.translation);

    const SaveRequest req{QString(), empty.path(), "记录", "xlsx", "*.xlsx *.XLSX"};
    EXPECT_EQ(accept_text(*save_dialog(nullptr, req)), c.save);
    const std::unique_ptr<QMessageBox> ok = message_box(nullptr, "写入成功", QString(), QMessageBox::Ok);
    EXPECT_EQ(shown(ok->button(QMessageBox::Ok)->text()), c.ok);
    const std::unique_ptr<QMessageBox> retry =
        message_box(nullptr, "读取失败", QString(), QMessageBox::Retry, QMessageBox::Cancel);
    EXPECT_EQ(shown(retry->button(QMessageBox::Retry)->text()), c.retry);
    EXPECT_EQ(shown(retry->button(QMessageBox::Cancel)->text()), c.cancel);
    EXPECT_EQ(refused_description(), c.refused);
  }
}

}  // namespace
