#include "console/terminal/linux_console/guardian.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/terminal/posix/write_all.hpp"

#if defined(__linux__)
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#endif

namespace console::linux_console {

namespace {

enum Tag : char { takenTag = 't', givenBackTag = 'g' };

// One message a datagram: the socket keeps them apart.
struct Message {
  char tag = takenTag;
  int mode = 0;
  int lockFlags = 0;
  termios found{};
  termios raw{};
  std::size_t length = 0;
  std::array<char, restoreCapacity> bytes{};
};

// In the guardian the terminal is on 0 and the socket on 1, nothing else.
constexpr int terminalFd = 0;
constexpr int socketFd = 1;

// The Linux console's own palette, when the bytes that end everything
// else are not to be written (someone has the terminal already).
constexpr std::string_view paletteReset = "\x1b]R";

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

// The program ended with the keyboard taken. What it set is given back
// only where it is still in force: a shell that has already taken the
// terminal back keeps its own settings.
void restore(const Message& message) {
#if defined(__linux__)
  int mode = -1;
  if (ioctl(terminalFd, KDGKBMODE, &mode) == 0 && mode == K_RAW) {
    ioctl(terminalFd, KDSKBMODE, message.mode);
    ioctl(terminalFd, KDSKBLED, message.lockFlags);
  }
#endif
  // Asked again right before the settings are set, since writing to the
  // console takes a while and the shell may take the terminal meanwhile.
  const auto stillTheProgramsSettings = [&message] {
    termios now{};
    return tcgetattr(terminalFd, &now) == 0 && sameModes(now, message.raw);
  };
  if (stillTheProgramsSettings()) {
    posix::writeAll(terminalFd, {message.bytes.data(), message.length},
                    posix::Patience::briefly);
    if (stillTheProgramsSettings()) {
      tcsetattr(terminalFd, TCSANOW, &message.found);
      tcflush(terminalFd, TCIFLUSH);
    }
  } else {
    posix::writeAll(terminalFd, paletteReset, posix::Patience::briefly);
  }
}

// Signals meant for the program's job, or for a terminal going away, are
// not the guardian's: it ends when the program has, and not before.
void takeOwnSignals() {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    sigaction(signal, &byDefault, nullptr);
  }
  struct sigaction ignore = byDefault;
  ignore.sa_handler = SIG_IGN;
  for (int signal :
       {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
    sigaction(signal, &ignore, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void keepOnly(int terminal, int socket) {
  if (terminal != terminalFd) dup2(terminal, terminalFd);
  dup2(socket, socketFd);
  if (close_range(socketFd + 1, ~0U, 0) != 0) {
    for (int fd = socketFd + 1; fd < 1024; ++fd)
      close(fd);
  }
}

[[noreturn]] void guard(int terminal, int socket) {
  setpgid(0, 0);
  takeOwnSignals();
#if defined(__linux__)
  prctl(PR_SET_NAME, "zelvorand-guard");
#endif
  keepOnly(terminal, socket);
  Message last;
  bool taken = false;
  for (;;) {
    Message message;
    const ssize_t n = recv(socketFd, &message, sizeof message, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program has ended
    if (message.tag == givenBackTag) {
      taken = false;
    } else if (n == static_cast<ssize_t>(sizeof message)) {
      last = message;
      taken = true;
    }
  }
  if (taken) restore(last);
  _exit(0);
}

}  // namespace

std::optional<Guardian> Guardian::start(int terminal) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    return std::nullopt;
  }
  // Signals wait until the guardian has chosen what to make of them.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    guard(terminal, fds[1]);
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
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  return Guardian(fds[0], pid);
}

Guardian::Guardian(Guardian&& other) noexcept
    : socket_(std::exchange(other.socket_, -1)),
      pid_(std::exchange(other.pid_, -1)) {}

// The guardian this one had ends with `other`.
Guardian& Guardian::operator=(Guardian&& other) noexcept {
  std::swap(socket_, other.socket_);
  std::swap(pid_, other.pid_);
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

void Guardian::taken(const Restore& restore) const {
  Message message;
  message.mode = restore.mode;
  message.lockFlags = restore.lockFlags;
  message.found = restore.found;
  message.raw = restore.raw;
  message.length = std::min(restore.bytes.size(), message.bytes.size());
  std::copy_n(restore.bytes.begin(), message.length, message.bytes.begin());
  send(socket_, &message, sizeof message, MSG_NOSIGNAL);
}

void tellGivenBack(int guardianFd) {
  const int savedErrno = errno;
  const char tag = givenBackTag;
  send(guardianFd, &tag, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  errno = savedErrno;
}

}  // namespace console::linux_console
