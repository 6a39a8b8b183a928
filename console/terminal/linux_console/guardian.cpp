#include "console/terminal/linux_console/guardian.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/terminal/linux_console/guardian_messages.hpp"
#include "console/terminal/linux_console/guardian_watch.hpp"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace console::linux_console {

namespace {

using namespace guardian_messages;

// How long the program waits for a new guardian to watch it: a fork and
// a message, so this is only for a machine that is very busy.
constexpr auto watchWait = std::chrono::seconds(2);

// The guardian's first word: whether it traces the program.
bool awaitWatching(int socket) {
  const auto deadline = std::chrono::steady_clock::now() + watchWait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{socket, POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
    char word = 0;
    const ssize_t n = recv(socket, &word, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    return n == 1 && word == tracingReply;
  }
}

void sendMessage(int socket, const Message& message) {
  send(socket, &message, sizeof message, MSG_NOSIGNAL);
}

}  // namespace

std::optional<Guardian> Guardian::start(int terminal) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    return std::nullopt;
  }
  const pid_t program = getpid();
  // Signals wait until the guardian has chosen what to make of them.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    guardProgram(terminal, fds[1], program);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return std::nullopt;
  }
  // Also here, so that no signal to the job can come before the child's
  // own setpgid.
  setpgid(pid, pid);
#if defined(__linux__)
  // Where only a program's ancestors may trace it (Yama), this one child
  // may too; elsewhere the call changes nothing.
  prctl(PR_SET_PTRACER, static_cast<unsigned long>(pid), 0, 0, 0);
#endif
  Message go;
  go.tag = goTag;
  sendMessage(fds[0], go);
  const bool traces = awaitWatching(fds[0]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  return Guardian(fds[0], pid, traces);
}

Guardian::Guardian(Guardian&& other) noexcept
    : socket_(std::exchange(other.socket_, -1)),
      pid_(std::exchange(other.pid_, -1)),
      traces_(other.traces_) {}

// The guardian this one had ends with `other`.
Guardian& Guardian::operator=(Guardian&& other) noexcept {
  std::swap(socket_, other.socket_);
  std::swap(pid_, other.pid_);
  std::swap(traces_, other.traces_);
  return *this;
}

Guardian::~Guardian() {
  if (socket_ < 0) return;
  close(socket_);
  // Reaped if it ends at once, as it does with nothing to restore;
  // otherwise whoever inherits it does.
  for (int tries = 0; tries < 20; ++tries) {
    if (waitpid(pid_, nullptr, WNOHANG) != 0) return;
    usleep(5000);
  }
}

void Guardian::terminalTaken(const termios& found, const termios& raw,
                             std::string_view restoreBytes) const {
  Message message;
  message.tag = terminalTag;
  message.found = found;
  message.raw = raw;
  message.length = std::min(restoreBytes.size(), message.bytes.size());
  std::copy_n(restoreBytes.begin(), message.length, message.bytes.begin());
  sendMessage(socket_, message);
}

void Guardian::keyboardTaken(int mode, int lockFlags) const {
  Message message;
  message.tag = keyboardTag;
  message.mode = mode;
  message.lockFlags = lockFlags;
  sendMessage(socket_, message);
}

void Guardian::givenBack() const {
  const char tag = givenBackTag;
  send(socket_, &tag, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool Guardian::gaveBackForStop() const {
  bool gaveBack = false;
  for (;;) {
    char word = 0;
    const ssize_t n = recv(socket_, &word, 1, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return gaveBack;
    if (word == stoppedReply) gaveBack = true;
  }
}

bool Guardian::gaveBackForStopUnheard() const {
  char word = 0;
  return recv(socket_, &word, 1, MSG_PEEK | MSG_DONTWAIT) == 1 &&
         word == stoppedReply;
}

void tellKeyboardGivenBack(int guardianFd) {
  const int savedErrno = errno;
  const char tag = keyboardBackTag;
  send(guardianFd, &tag, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  errno = savedErrno;
}

}  // namespace console::linux_console
