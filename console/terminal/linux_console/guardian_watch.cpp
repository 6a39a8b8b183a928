// The guardian's life: it waits for the program's word, traces it (or,
// where it may not, looks at its state now and then), lets every signal
// through, gives the console back for a stop and at the end, and ends.
#include "console/terminal/linux_console/guardian_watch.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "console/terminal/linux_console/guardian_messages.hpp"
#include "console/terminal/posix/write_all.hpp"

#if defined(__linux__)
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#endif

namespace console::linux_console {

namespace {

using namespace guardian_messages;

// In the guardian the terminal is on 0 and the socket on 1, nothing else.
constexpr int terminalFd = 0;
constexpr int socketFd = 1;

// Where the guardian may not trace the program, how often it looks
// whether the program is stopped.
constexpr int stateCheckMilliseconds = 100;

// The Linux console's own palette, when the bytes that end everything
// else are not to be written (someone has the terminal already).
constexpr std::string_view paletteReset = "\x1b]R";

// What the guardian would give back now, as it was told last.
struct Held {
  bool terminal = false;
  bool keyboard = false;
  Message terminalTaken;
  Message keyboardTaken;
};

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

// The keyboard first, then the terminal. What the program set is given
// back only where it is still in force: a shell that has already taken
// the terminal back keeps its own settings. The settings come back before
// the bytes, which take a while on the console: a shell that took the
// terminal meanwhile would keep the settings it found as its own.
void restore(const Held& held) {
#if defined(__linux__)
  if (held.keyboard) {
    int mode = -1;
    if (ioctl(terminalFd, KDGKBMODE, &mode) == 0 && mode == K_RAW) {
      ioctl(terminalFd, KDSKBMODE, held.keyboardTaken.mode);
    }
    ioctl(terminalFd, KDSKBLED, held.keyboardTaken.lockFlags);
  }
#endif
  if (!held.terminal) return;
  const Message& taken = held.terminalTaken;
  termios now{};
  if (tcgetattr(terminalFd, &now) == 0 && sameModes(now, taken.raw)) {
    tcsetattr(terminalFd, TCSANOW, &taken.found);
    tcflush(terminalFd, TCIFLUSH);
    posix::writeAll(terminalFd, {taken.bytes.data(), taken.length},
                    posix::Patience::briefly);
  } else {
    posix::writeAll(terminalFd, paletteReset, posix::Patience::briefly);
  }
}

void reply(Reply what) {
  const char byte = what;
  send(socketFd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void onChild(int) {}

// Signals meant for the program's job, or for a terminal going away, are
// not the guardian's: it ends when the program has, and not before. A
// child's signal, the program's stops when it traces it, only wakes it
// from its wait.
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
  struct sigaction wake = byDefault;
  wake.sa_handler = onChild;
  sigaction(SIGCHLD, &wake, nullptr);
  sigset_t onlyChild;
  sigemptyset(&onlyChild);
  sigaddset(&onlyChild, SIGCHLD);
  sigprocmask(SIG_SETMASK, &onlyChild, nullptr);
}

void keepOnly(int terminal, int socket) {
  if (terminal != terminalFd) dup2(terminal, terminalFd);
  dup2(socket, socketFd);
  if (close_range(socketFd + 1, ~0U, 0) != 0) {
    for (int fd = socketFd + 1; fd < 1024; ++fd)
      close(fd);
  }
}

// The guardian's view of the program.
struct Watch {
  pid_t program = 0;
  bool traced = false;
  bool ended = false;
  Held held;
  // Given back for a stop seen by looking, not tracing: the program is
  // told to take the terminal again when it runs once more, since a
  // debugger that stopped it continues it without a signal.
  bool awaitingRun = false;
};

// The program's message, as it changes what the guardian holds.
void apply(Held& held, const Message& message, ssize_t length) {
  const bool whole = length == static_cast<ssize_t>(sizeof message);
  switch (message.tag) {
    case terminalTag:
      if (whole) {
        held.terminalTaken = message;
        held.terminal = true;
      }
      break;
    case keyboardTag:
      if (whole) {
        held.keyboardTaken = message;
        held.keyboard = true;
      }
      break;
    case keyboardBackTag:
      held.keyboard = false;
      break;
    case givenBackTag:
      held = {};
      break;
    default:
      break;
  }
}

// Everything the program has said; false once it has closed its end (it
// has ended).
bool readMessages(Held& held) {
  for (;;) {
    Message message;
    const ssize_t n = recv(socketFd, &message, sizeof message, MSG_DONTWAIT);
    if (n > 0) {
      apply(held, message, n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
}

// Until the program says go (it has let itself be traced); false when it
// ended first.
bool awaitGo(Held& held) {
  for (;;) {
    Message message;
    const ssize_t n = recv(socketFd, &message, sizeof message, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (message.tag == goTag) return true;
    apply(held, message, n);
  }
}

void giveBackForStop(Watch& watch) {
  if (!watch.held.terminal && !watch.held.keyboard) return;
  restore(watch.held);
  watch.held = {};
  reply(stoppedReply);
}

#if defined(__linux__)

bool isStopSignal(int signal) {
  return signal == SIGSTOP || signal == SIGTSTP || signal == SIGTTIN ||
         signal == SIGTTOU;
}

// One stop of the traced program, and the program let go on. SIGSTOP is
// seen as it is delivered, before it stops the program and before the
// program's parent hears of it, so the console is the user's before the
// shell looks at its settings; the other stopping signals the program may
// handle itself (SIGTSTP it does), so they are given back for when the
// program has stopped. In a stop the program stays stopped, and hears
// SIGCONT, as it would untraced.
void letGo(Watch& watch, int status) {
  if (!WIFSTOPPED(status)) return;
  const int signal = WSTOPSIG(status);
  if ((status >> 16) == PTRACE_EVENT_STOP) {
    if (isStopSignal(signal)) {
      giveBackForStop(watch);
      ptrace(PTRACE_LISTEN, watch.program, nullptr, nullptr);
    } else {
      ptrace(PTRACE_CONT, watch.program, nullptr, nullptr);
    }
    return;
  }
  if (signal == SIGSTOP) giveBackForStop(watch);
  ptrace(PTRACE_CONT, watch.program, nullptr, signal);
}

// What the traced program has done. Its end is only looked at, not
// collected: the parent hears of it once the guardian has given the
// console back and ended.
void followTraced(Watch& watch) {
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(watch.program), &info,
               WEXITED | WSTOPPED | WNOHANG | WNOWAIT | __WALL) != 0 ||
        info.si_pid == 0) {
      return;
    }
    if (info.si_code == CLD_EXITED || info.si_code == CLD_KILLED ||
        info.si_code == CLD_DUMPED) {
      watch.ended = true;
      return;
    }
    int status = 0;
    if (waitpid(watch.program, &status, __WALL | WNOHANG) <= 0) return;
    letGo(watch, status);
  }
}

#endif

// The program's state letter in /proc/PID/stat (T stopped, t stopped by a
// debugger), or 0 when it cannot be read.
char stateOf(pid_t program) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(program));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::array<char, 512> text{};
  const ssize_t n = read(fd, text.data(), text.size() - 1);
  close(fd);
  if (n <= 0) return 0;
  // The name in parentheses may hold anything; the state follows the last.
  const char* nameEnd = std::strrchr(text.data(), ')');
  return nameEnd != nullptr && nameEnd[1] == ' ' ? nameEnd[2] : '\0';
}

void lookAtState(Watch& watch) {
  const char state = stateOf(watch.program);
  if (state == 'T' || state == 't') {
    if (watch.held.terminal || watch.held.keyboard) {
      giveBackForStop(watch);
      watch.awaitingRun = true;
    }
  } else if (state != 0 && watch.awaitingRun) {
    watch.awaitingRun = false;
    kill(watch.program, SIGCONT);
  }
}

// Until the program says something or, traced, stops or ends; untraced,
// for a while at most.
void awaitEvent(bool traced) {
  pollfd socket{socketFd, POLLIN, 0};
  const timespec check{0, stateCheckMilliseconds * 1000000L};
  sigset_t childToo;
  sigemptyset(&childToo);
  ppoll(&socket, 1, traced ? nullptr : &check, &childToo);
}

}  // namespace

[[noreturn]] void guardProgram(int terminal, int socket, pid_t program) {
  setpgid(0, 0);
  takeOwnSignals();
#if defined(__linux__)
  prctl(PR_SET_NAME, "zelvorand-guard");
#endif
  keepOnly(terminal, socket);
  Watch watch;
  watch.program = program;
  if (!awaitGo(watch.held)) _exit(0);
#if defined(__linux__)
  watch.traced = ptrace(PTRACE_SEIZE, program, nullptr, nullptr) == 0;
#endif
  reply(watch.traced ? tracingReply : pollingReply);
  while (!watch.ended) {
    awaitEvent(watch.traced);
    if (!readMessages(watch.held)) break;  // the program has ended
#if defined(__linux__)
    if (watch.traced) {
      followTraced(watch);
      continue;
    }
#endif
    lookAtState(watch);
  }
  restore(watch.held);
  // Traced, the program's end reaches its parent only now.
  _exit(0);
}

}  // namespace console::linux_console
