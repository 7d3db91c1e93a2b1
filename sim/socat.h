#pragma once
// One socat process. It runs in a process group of its own (so the children of a forking
// listener end with it) and gets SIGTERM should the thread that started it end first.
#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace sim {

class Socat {
 public:
  Socat() = default;
  ~Socat() { stop(); }
  Socat(const Socat&) = delete;
  Socat& operator=(const Socat&) = delete;

  bool start(const QStringList& args, QString* error);
  // Reads socat's diagnostics until a line matches re.
  bool wait_for(const QRegularExpression& re, int timeout_ms, QRegularExpressionMatch* match,
                QString* error);
  int diagnostics_fd() const { return err_fd_; }
  void drain();  // discards pending diagnostics (closes the pipe once socat and its children are gone)
  void stop();

 private:
  pid_t pid_ = -1;
  int err_fd_ = -1;
  QByteArray text_;  // diagnostics read so far, for error reports
};

}  // namespace sim
