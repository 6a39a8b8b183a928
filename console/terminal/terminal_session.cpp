#include "console/terminal/terminal_session.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "console/terminal/picture.hpp"

namespace console {

namespace {

// The alternate screen comes first, so that anything a terminal fails to
// parse lands where the first frame paints over it. The kitty keyboard
// push belongs to the alternate screen's own stack; metaSendsEscape is
// saved (XTSAVE) before it is set, so that its restore puts back exactly
// what the user had. Terminals that lack a mode ignore its sequence.
constexpr std::string_view enterSequence =
    "\x1b[?1049h"   // alternate screen
    "\x1b[?25l"     // no cursor
    "\x1b[?7l"      // no autowrap: the last column never scrolls
    "\x1b[>1u"      // kitty keyboard protocol: disambiguate Esc and Alt
    "\x1b[?1036s"   // save metaSendsEscape
    "\x1b[?1036h";  // Alt+key as ESC and the key, not an accented letter

// After a stop we did not see coming (SIGSTOP), the modes are set again
// without pushing or saving a second time.
constexpr std::string_view reassertSequence =
    "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1036h";

constexpr std::string_view leaveSequence =
    "\x1b[m"        // colours back to the terminal's own
    "\x1b[<u"       // pop the kitty keyboard flags
    "\x1b[?1036r"   // metaSendsEscape as it was
    "\x1b[?7h"      // autowrap
    "\x1b[?25h"     // cursor
    "\x1b[?1049l";  // the user's screen

// A crash can cut a frame anywhere: CAN ends a half-written sequence, then
// the frame's own modes are closed before the usual way out.
constexpr std::string_view crashSequence =
    "\x18\x1b[?2026l\x1b[r"
    "\x1b[m\x1b[<u\x1b[?1036r\x1b[?7h\x1b[?25h\x1b[?1049l";

constexpr int inputFd = 0;
constexpr int outputFd = 1;

// What the signal handlers share with the session. Handlers can reach
// nothing but globals, and only sig_atomic_t flags are safe to set there.
struct SignalState {
  volatile std::sig_atomic_t active = 0;  // the terminal is in our modes
  volatile std::sig_atomic_t terminateSignal = 0;
  volatile std::sig_atomic_t suspendRequested = 0;
  volatile std::sig_atomic_t continued = 0;
  volatile std::sig_atomic_t resized = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
  termios saved{};
};
SignalState signalState;

constexpr std::array<int, 4> terminateSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 5> crashSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
                                          SIGILL};
constexpr std::array<int, 3> eventSignals{SIGTSTP, SIGCONT, SIGWINCH};

struct SavedAction {
  int signal;
  struct sigaction action;
  bool installed;
};
std::array<SavedAction,
           terminateSignals.size() + crashSignals.size() + eventSignals.size()>
    savedActions;

alignas(16) std::array<char, 65536> alternateStack;

// Async-signal-safe: write() only, errors ignored.
void writeQuietly(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(outputFd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void wakeMainLoop() {
  const int savedErrno = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored =
      ::write(signalState.wakeWrite, &byte, 1);
  errno = savedErrno;
}

void onTerminate(int signal) {
  signalState.terminateSignal = signal;
  wakeMainLoop();
}

void onEvent(int signal) {
  if (signal == SIGTSTP) signalState.suspendRequested = 1;
  if (signal == SIGCONT) signalState.continued = 1;
  if (signal == SIGWINCH) signalState.resized = 1;
  wakeMainLoop();
}

// Nothing but write() and tcsetattr() here: the program may be anywhere,
// its heap and locks included. SA_RESETHAND has put the default action
// back, so raising the signal again lets the process die of it.
void onCrash(int signal) {
  if (signalState.active) {
    signalState.active = 0;
    writeQuietly(crashSequence);
    tcsetattr(inputFd, TCSANOW, &signalState.saved);
  }
  raise(signal);
}

// tcsetattr from a background process group stops the process with
// SIGTTOU unless that signal is blocked; giving the terminal back must
// work from there too.
int setAttributesWithTtouBlocked(int action, const termios& settings) {
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  const int result = tcsetattr(inputFd, action, &settings);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

termios rawFrom(const termios& saved) {
  termios raw = saved;
  // As cfmakeraw: every key reaches the program as bytes (Ctrl-C, Ctrl-Z,
  // Ctrl-\ and Ctrl-S included), Enter stays CR, nothing is echoed.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP |
                                        INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void installHandler(SavedAction& slot, int signal, void (*handler)(int),
                    int flags, bool keepIgnored) {
  slot = {signal, {}, false};
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  // A signal the user's shell ignores (SIGHUP under nohup, say) stays so.
  if (keepIgnored && current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  if (sigaction(signal, &action, &slot.action) == 0) slot.installed = true;
}

void installHandlers() {
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  sigaltstack(&stack, nullptr);

  std::size_t next = 0;
  for (int signal : terminateSignals) {
    installHandler(savedActions[next++], signal, onTerminate, SA_RESTART, true);
  }
  for (int signal : eventSignals) {
    installHandler(savedActions[next++], signal, onEvent, SA_RESTART,
                   signal == SIGTSTP);
  }
  for (int signal : crashSignals) {
    installHandler(savedActions[next++], signal, onCrash,
                   static_cast<int>(SA_RESETHAND | SA_ONSTACK | SA_NODEFER),
                   false);
  }
}

void restoreHandlers() {
  for (SavedAction& slot : savedActions) {
    if (slot.installed) sigaction(slot.signal, &slot.action, nullptr);
    slot.installed = false;
  }
}

void openWakePipe() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw IllegalFunctionCall("no pipe could be made to watch for signals");
  }
  signalState.wakeRead = fds[0];
  signalState.wakeWrite = fds[1];
}

void closeWakePipe() {
  if (signalState.wakeRead >= 0) close(signalState.wakeRead);
  if (signalState.wakeWrite >= 0) close(signalState.wakeWrite);
  signalState.wakeRead = signalState.wakeWrite = -1;
}

void drainWakePipe() {
  std::array<char, 64> sink;
  while (::read(signalState.wakeRead, sink.data(), sink.size()) > 0) {
  }
}

bool readSize(TerminalSize& size) {
  winsize ws{};
  if (ioctl(outputFd, TIOCGWINSZ, &ws) != 0) return false;
  size = {ws.ws_col, ws.ws_row};
  return true;
}

int timeoutMilliseconds(std::optional<Clock::duration> timeout) {
  if (!timeout) return -1;
  // Round up: waking a little late is harmless, waking early spins.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*timeout);
  return static_cast<int>(std::max<long long>(0, ms.count()));
}

}  // namespace

TerminalSession::~TerminalSession() {
  leave();
}

void TerminalSession::enter() {
  if (entered_) return;
  if (!isatty(inputFd)) {
    throw IllegalFunctionCall("standard input is not a terminal");
  }
  if (!isatty(outputFd)) {
    throw IllegalFunctionCall("standard output is not a terminal");
  }
  if (!readSize(lastSize_)) {
    throw IllegalFunctionCall("the terminal does not tell its size");
  }
  if (std::string reason =
          tooSmallReason("the terminal", lastSize_.columns, lastSize_.rows);
      !reason.empty()) {
    throw IllegalFunctionCall(std::move(reason));
  }
  if (tcgetattr(inputFd, &saved_) != 0) {
    throw IllegalFunctionCall("the terminal's settings cannot be read");
  }
  openWakePipe();
  installHandlers();
  entered_ = true;
  if (!enterModes(enterSequence)) {
    leave();
    throw IllegalFunctionCall("the terminal refused raw mode");
  }
}

void TerminalSession::leave() {
  if (!entered_) return;
  entered_ = false;
  restoreTerminal();
  restoreHandlers();
  closeWakePipe();
}

TerminalSize TerminalSession::size() {
  readSize(lastSize_);
  return lastSize_;
}

void TerminalSession::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(outputFd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{outputFd, POLLOUT, 0};
      ::poll(&writable, 1, -1);
    } else {
      throw TerminalLost{};
    }
  }
}

TerminalInput TerminalSession::poll(std::optional<Clock::duration> timeout) {
  TerminalInput input;
  std::array<pollfd, 2> fds{
      {{inputFd, POLLIN, 0}, {signalState.wakeRead, POLLIN, 0}}
  };
  const int ready =
      ::poll(fds.data(), fds.size(), timeoutMilliseconds(timeout));
  if (ready < 0 && errno != EINTR) throw TerminalLost{};

  drainWakePipe();
  handleSignals(input);

  if (ready > 0) {
    const short events = fds[0].revents;
    if (events & POLLIN) {
      input.bytes = readInput();
    } else if (events & (POLLHUP | POLLERR | POLLNVAL)) {
      throw TerminalLost{};
    }
  }
  return input;
}

Clock::time_point TerminalSession::now() {
  return Clock::now();
}

unsigned char TerminalSession::eraseCharacter() {
  return saved_.c_cc[VERASE];
}

// False when the terminal refused raw mode; nothing is written then.
bool TerminalSession::enterModes(std::string_view sequence) {
  const termios raw = rawFrom(saved_);
  if (tcsetattr(inputFd, TCSAFLUSH, &raw) != 0) return false;
  signalState.saved = saved_;
  signalState.active = 1;
  write(sequence);
  return true;
}

// Taking the terminal again after a stop fails only when it has gone
// (a hang-up sends SIGCONT too).
void TerminalSession::reenterModes(std::string_view sequence) {
  if (!enterModes(sequence)) throw TerminalLost{};
}

void TerminalSession::restoreTerminal() {
  if (!signalState.active) return;
  signalState.active = 0;
  writeQuietly(leaveSequence);
  // TCSAFLUSH also drops unread input, so that the rest of a sequence or a
  // late reply does not end up at the shell's prompt.
  setAttributesWithTtouBlocked(TCSAFLUSH, saved_);
}

void TerminalSession::handleSignals(TerminalInput& input) {
  if (signalState.terminateSignal != 0) {
    throw Interrupted(signalState.terminateSignal);
  }
  if (signalState.suspendRequested) {
    signalState.suspendRequested = 0;
    suspend();
    input.needsRepaint = true;
  }
  if (signalState.continued) {
    // Stopped by SIGSTOP and continued: the shell may have reset the
    // terminal in between.
    signalState.continued = 0;
    reenterModes(reassertSequence);
    input.needsRepaint = true;
  }
  if (signalState.resized) {
    signalState.resized = 0;
    input.needsRepaint = true;
  }
}

// Give the terminal back, stop as SIGTSTP would, and take it again when
// continued: the user may have changed its settings meanwhile.
void TerminalSession::suspend() {
  restoreTerminal();

  struct sigaction ours {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGTSTP, &byDefault, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);

  signalState.continued = 0;
  drainWakePipe();
  tcgetattr(inputFd, &saved_);
  reenterModes(enterSequence);
}

std::string TerminalSession::readInput() {
  std::array<char, 4096> buffer;
  const ssize_t n = ::read(inputFd, buffer.data(), buffer.size());
  if (n > 0) return {buffer.data(), static_cast<std::size_t>(n)};
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return {};
  throw TerminalLost{};
}

}  // namespace console
