/*
 * Only the one-byte write runs in signal context; reading the byte and emitting happen later in
 * the event loop through the notifier.
 */
#include "main/term_signal.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace meter {

namespace {

int g_fds[2] = {-1, -1};

void on_term(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
}

}  // namespace

TermSignal::TermSignal(QObject* parent) : QObject(parent) {
  // If the pair cannot be made, no handler is installed and received never fires.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) return;
  notifier_ = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char byte;
    [[maybe_unused]] const ssize_t n = ::read(g_fds[1], &byte, 1);
    emit received();
  });
  struct sigaction sa {};
  sa.sa_handler = on_term;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
}

TermSignal::~TermSignal() {
  ::signal(SIGTERM, SIG_DFL);
  if (notifier_) {
    ::close(g_fds[0]);
    ::close(g_fds[1]);
  }
}

}  // namespace meter
