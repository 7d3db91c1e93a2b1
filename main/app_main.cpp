/*
 * Starts a program under a per-user lock file named after the model, returning 0 at once when
 * another instance holds it. It then builds the main window, from the factory when one is given,
 * and links the termination signal, the session end and the window's run_ended to ending the run.
 * The lock is held until Main returns.
 */
#include "main/app_main.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSessionManager>
#include <QTranslator>
#include <unistd.h>

#include "main/frm_main.h"
#include "main/term_signal.h"
#include "widgets/dialogs/msg_seam.h"
#include "widgets/dialogs/qt_translation.h"

namespace meter {

namespace {

QString lock_path(const QString& program) {
  // The runtime directory is used only when it names a directory; the file is
  // "<program>-<uid>.lock", e.g. "name-1000.lock" for uid 1000.
  QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = QDir::tempPath();
  return QDir(dir).filePath(QStringLiteral("%1-%2.lock").arg(program).arg(::getuid()));
}

}  // namespace

std::unique_ptr<QLockFile> single_instance(const QString& program) {
  auto lock = std::make_unique<QLockFile>(lock_path(program));
  // A running instance holds the lock however old it is; a dead one's lock is taken over.
  lock->setStaleLockTime(0);
  // With a zero timeout a live holder makes this fail at once, without waiting.
  if (!lock->tryLock(0)) return nullptr;
  return lock;
}

int Main(int argc, char** argv, const Model& model, const MainFactory& make) {
  QApplication app(argc, argv);
  // The lock records the executable's own name, by which a live holder is recognised.
  const QString name = QString::fromLatin1(model.name);
  const std::unique_ptr<QLockFile> lock = single_instance(name);
  if (!lock) return 0;
  app.setApplicationName(name);
  // Closing windows does not end the run; the loop exits when run_ended is emitted.
  app.setQuitOnLastWindowClosed(false);
  set_app_title(name);
  const std::unique_ptr<QTranslator> qt_texts = install_qt_translation();

  const std::unique_ptr<frm_main> w = make ? make(model) : std::make_unique<frm_main>(model);
  frm_main* main_window = w.get();
  QObject::connect(main_window, &frm_main::run_ended, &app, [] { QCoreApplication::exit(0); });
  TermSignal term;
  QObject::connect(&term, &TermSignal::received, main_window, &frm_main::end_program);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, main_window,
                   [main_window](QSessionManager&) { main_window->end_program(); });
  // Form_QueryUnload also runs as the application quits, whatever made it quit.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, main_window, &frm_main::Form_QueryUnload);

  // Form_Load runs before the window is shown maximized.
  w->Form_Load();
  w->showMaximized();
  return app.exec();
}

}  // namespace meter
