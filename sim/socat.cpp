/*
 * Runs socat as a child process and watches its stderr. start forks and execs it with stdin and
 * stdout on /dev/null and stderr on a pipe. wait_for reads that pipe into text_ until a complete
 * line matches a pattern, and drain discards what is left. stop signals the child's process group
 * and reaps the child. start calls stop first, so one object runs at most one socat at a time.
 */
#include "sim/socat.h"

#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sim {

namespace {

// socat's error lines, "2024/03/07 14:05:09 socat[4711] E bind(...): Address already in use",
// by their messages; all it said when it gave none.
QString failure(const QByteArray& text) {
  // Recognises an error line by its shape (two fields, socat with a pid, then E) and captures the
  // message after it.
  static const QRegularExpression error_line(R"(^\S+ \S+ socat\[\d+\] E (.*)$)",
                                             QRegularExpression::MultilineOption);
  QStringList errors;
  const QString all = QString::fromLocal8Bit(text);
  for (auto it = error_line.globalMatch(all); it.hasNext();) errors << it.next().captured(1).trimmed();
  // If there are no error lines, all the trimmed output is returned instead.
  return errors.isEmpty() ? all.trimmed() : errors.join("; ");
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

bool Socat::start(const QStringList& args, QString* error) {
  stop();
  const QString path = QStandardPaths::findExecutable("socat");
  if (path.isEmpty()) {
    *error = "socat not found";
    return false;
  }
  // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
  std::vector<QByteArray> storage{path.toLocal8Bit()};
  for (const QString& a : args) storage.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  // Both ends are close-on-exec, so only the copy that dup2 puts on fd 2 survives exec.
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) {
    *error = QString("pipe: %1").arg(strerror(errno));
    return false;
  }
  // Also close-on-exec; its copies on fds 0 and 1 survive exec, because dup2 does not carry the
  // flag.
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = fork();
  if (pid == 0) {
    // A group of its own lets stop's kill(-pid) reach socat and every child it forks.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigset_t none;
    sigemptyset(&none);
    // A forked child inherits the signal mask and the ignored dispositions, and both pass through
    // exec; clearing them gives socat the default handling.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGPIPE, SIGCHLD}) sigaction(sig, &dfl, nullptr);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(err[1], 2);
    execv(argv[0], argv.data());
    // Status 127 when exec fails.
    _exit(127);
  }
  // The parent drops its write end, so reads see end of file once socat and its children have
  // closed theirs.
  close(err[1]);
  if (devnull >= 0) close(devnull);
  if (pid < 0) {
    close(err[0]);
    *error = QString("fork: %1").arg(strerror(errno));
    return false;
  }
  setpgid(pid, pid);  // also here, so the group exists before any signal to it
  pid_ = pid;
  err_fd_ = err[0];
  // Nonblocking, so reads in wait_for and drain return at once when no data is waiting.
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
  text_.clear();
  return true;
}

bool Socat::wait_for(const QRegularExpression& re, int timeout_ms, QRegularExpressionMatch* match,
                     QString* error) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  qsizetype scanned = 0;
  for (;;) {
    // Within one call, scanned moves past each complete line so that no line is matched twice; a
    // partial last line waits for more bytes.
    for (qsizetype nl; (nl = text_.indexOf('\n', scanned)) >= 0; scanned = nl + 1) {
      const QRegularExpressionMatch m = re.match(QString::fromLocal8Bit(text_.mid(scanned, nl - scanned)));
      if (m.hasMatch()) {
        if (match) *match = m;
        return true;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The deadline is checked only after a scan, so a timeout of 0 still scans the lines already
    // read.
    if (left.count() <= 0) {
      *error = "socat did not start in time: " + failure(text_);
      return false;
    }
    pollfd p{err_fd_, POLLIN, 0};
    // EINTR retries. On a poll timeout the read below fails with no data and the loop returns to
    // the deadline check.
    if (poll(&p, 1, int(left.count())) < 0 && errno != EINTR) break;
    char buf[1024];
    const ssize_t n = read(err_fd_, buf, sizeof buf);
    // End of file: socat and its children have all closed stderr, so no further line can match.
    if (n == 0) break;
    if (n > 0) text_.append(buf, int(n));
  }
  *error = "socat failed: " + failure(text_);
  return false;
}

void Socat::drain() {
  char buf[1024];
  ssize_t n;
  while (err_fd_ >= 0 && (n = read(err_fd_, buf, sizeof buf)) != 0) {
    // EINTR retries, but any other error, such as no data waiting, returns with the pipe still
    // open; the pipe is closed only at end of file.
    if (n < 0 && errno != EINTR) return;
  }
  close_fd(err_fd_);
}

void Socat::stop() {
  if (pid_ > 0) {
    // The pidfd turns readable when socat has ended: a second's grace, then SIGKILL.
    const int pfd = int(syscall(SYS_pidfd_open, pid_, 0));  // Debian 12's header lacks C linkage
    // The whole group gets SIGTERM, socat's forked children included.
    kill(-pid_, SIGTERM);
    int ready = 0;
    if (pfd >= 0) {
      pollfd p{pfd, POLLIN, 0};
      while ((ready = poll(&p, 1, 1000)) < 0 && errno == EINTR) {
      }
      close(pfd);
    }
    // ready is 0 after the full second; it is also 0 when no pidfd could be opened, so that case
    // goes straight to SIGKILL.
    if (ready <= 0) kill(-pid_, SIGKILL);
    // Reaps the child, so no zombie is left.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  close_fd(err_fd_);
}

}  // namespace sim
