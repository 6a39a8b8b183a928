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

#include "console/terminal/linux_console/console_switch.hpp"
#include "console/terminal/linux_console/keyboard_restore.hpp"
#include "console/terminal/linux_console/raw_keys.hpp"
#include "console/terminal/posix/write_all.hpp"
#include "console/terminal/terminal_signals.hpp"

namespace console {

// What the signal handlers give back on the way out, the guardian must
// be able to give back too.
static_assert(linux_console::restoreCapacity >= signals::restoreCapacity);

namespace {

// The alternate screen comes first, so that anything a terminal fails to
// parse lands where the first frame paints over it. metaSendsEscape is
// saved (XTSAVE) before it is set, so that its restore puts back exactly
// what the user had. Terminals that lack a mode ignore its sequence. The
// modes that need the terminal's answer to its probe come after it
// (addModes).
constexpr std::string_view enterSequence =
    "\x1b[?1049h"   // alternate screen
    "\x1b[?25l"     // no cursor
    "\x1b[?7l"      // no autowrap: the last column never scrolls
    "\x1b[?1036s"   // save metaSendsEscape
    "\x1b[?1036h";  // Alt+key as ESC and the key, not an accented letter

// After a stop we did not see coming (SIGSTOP), the modes are set again
// without pushing or saving a second time.
constexpr std::string_view reassertSequence =
    "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1036h";

// Mouse reports another program left on are switched off with the modes
// above and stay off: they are no keys here, a shell after us wants none
// either, and only without them does xterm's wheel send arrow keys. (The
// forms they come in, modes 1005, 1006 and 1015, send nothing alone.)
constexpr std::string_view mouseReportsOff = "\x1b[?9;1000;1001;1002;1003l";

// Every way out gives the terminal back with these, a crash included: a
// frame can be cut anywhere, so CAN ends a half-written sequence and the
// frame's own modes (a synchronized update, scrolling margins) are closed
// before the modes the program set are taken off; those added after the
// probe come between the two halves. The screen is cleared before the
// alternate screen is left: where there is none (GNU screen unless told),
// nothing of the program stays, and the prompt comes at the top left, as
// after selecting text mode 0.
constexpr std::string_view restoreFrame =
    "\x18"         // cancel a sequence cut short
    "\x1b[?2026l"  // end a synchronized update
    "\x1b[r"       // scrolling margins: the whole screen
    "\x1b[m";      // colours back to the terminal's own
constexpr std::string_view restoreModes =
    "\x1b[?1036r"    // metaSendsEscape as it was
    "\x1b[?7h"       // autowrap
    "\x1b[?25h"      // cursor
    "\x1b[H\x1b[2J"  // nothing of the program left on the screen
    "\x1b[?1049l";   // the user's screen

std::string restoreSequence(std::string_view addedModes) {
  std::string bytes(restoreFrame);
  bytes += addedModes;
  bytes += restoreModes;
  return bytes;
}

// tcsetattr from a background process group stops the process with
// SIGTTOU unless that signal is blocked; giving the terminal back must
// work from there too.
int setAttributesWithTtouBlocked(int fd, int action, const termios& settings) {
  sigset_t ttou;
  sigset_t previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  const int result = tcsetattr(fd, action, &settings);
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
  // A read never waits: it takes what has come, possibly nothing. poll()
  // may say the terminal is readable before its settings change and
  // throw away nothing, but a read must not block on that word.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool readSize(int fd, TerminalSize& size) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return false;
  size = {ws.ws_col, ws.ws_row};
  return true;
}

int timeoutMilliseconds(std::optional<Clock::duration> timeout) {
  if (!timeout) return -1;
  // Round up: waking a little late is harmless, waking early spins.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*timeout);
  return static_cast<int>(std::max<long long>(0, ms.count()));
}

// Whether `fd` was opened for `access` (O_RDONLY or O_WRONLY), alone or
// with the other.
bool openedFor(int fd, int access) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 &&
         ((flags & O_ACCMODE) == access || (flags & O_ACCMODE) == O_RDWR);
}

// How often a process continued in the background looks whether it has
// been brought to the foreground.
constexpr int foregroundCheckMilliseconds = 200;

void throwIfAskedToEnd() {
  if (const int signal = signals::terminateSignal()) throw Interrupted(signal);
}

}  // namespace

TerminalSession::TerminalSession(int inputFd, int outputFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      restoreBytes_(restoreSequence({})) {}

TerminalSession::~TerminalSession() {
  leave();
}

void TerminalSession::enter() {
  if (entered_) return;
  if (!isatty(inputFd_)) {
    throw IllegalFunctionCall("standard input is not a terminal");
  }
  if (!isatty(outputFd_)) {
    throw IllegalFunctionCall("standard output is not a terminal");
  }
  // The terminal, but opened the wrong way round (`zelvorand 1</dev/tty`):
  // a frame could not be written, or no key read.
  if (!openedFor(inputFd_, O_RDONLY)) {
    throw IllegalFunctionCall(
        "standard input is the terminal, but opened only for writing");
  }
  if (!openedFor(outputFd_, O_WRONLY)) {
    throw IllegalFunctionCall(
        "standard output is the terminal, but opened only for reading");
  }
  if (!readSize(outputFd_, lastSize_)) {
    throw IllegalFunctionCall("the terminal does not tell its size");
  }
  if (std::string reason =
          tooSmallReason("the terminal", lastSize_.columns, lastSize_.rows);
      !reason.empty()) {
    throw IllegalFunctionCall(std::move(reason));
  }
  if (tcgetattr(inputFd_, &saved_) != 0) {
    throw IllegalFunctionCall("the terminal's settings cannot be read");
  }
  signals::install(inputFd_, outputFd_);
  if (linux_console::controllingConsoleOf(inputFd_, outputFd_) != 0) {
    guardian_ = linux_console::Guardian::start(outputFd_);
  }
  entered_ = true;
  // What was typed before the program began was meant for the shell.
  if (!enterModes(enterSequence, TCSAFLUSH)) {
    leave();
    throw IllegalFunctionCall("the terminal refused raw mode");
  }
}

void TerminalSession::leave() {
  if (!entered_) return;
  entered_ = false;
  restoreTerminal();
  keyboard_.reset();
  guardian_.reset();
  signals::uninstall();
}

void TerminalSession::addModes(std::string_view start, std::string_view exit) {
  startModes_ = start;
  restoreBytes_ = restoreSequence(exit);
  {
    // A handler must not find the restore bytes half copied.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    signals::prepare(saved_, restoreBytes_);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
  }
  if (guardian_ && signals::held() != signals::Held::nothing) {
    guardian_->terminalTaken(saved_, rawFrom(saved_), restoreBytes_);
  }
  if (!start.empty()) write(start);
}

// Read again only when a resize or a stop said it may have changed: a
// frame costs no system call of its own for it.
TerminalSize TerminalSession::size() {
  return lastSize_;
}

void TerminalSession::write(std::string_view bytes) {
  const signals::OutputBusy busy;
  // A request that came before the write began was left to us.
  throwIfAskedToEnd();
  if (!posix::writeAll(outputFd_, bytes, posix::Patience::untilWritten)) {
    throw TerminalLost{};
  }
}

TerminalInput TerminalSession::poll(std::optional<Clock::duration> timeout) {
  TerminalInput input;
  // Requests recorded before this call (one that waited for the probe's
  // answer, or one that came while a stop was acted on) first: their
  // wake-up may have been used already.
  handleSignals(input);
  if (input.needsRepaint) timeout = Clock::duration::zero();
  std::array<pollfd, 2> fds{
      {{inputFd_, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}}
  };
  const int ready =
      ::poll(fds.data(), fds.size(), timeoutMilliseconds(timeout));
  if (ready < 0 && errno != EINTR) throw TerminalLost{};

  // The wake pipe holds a byte only when a signal came. It is drained
  // before the requests are read, never after: a signal that comes in
  // between leaves its request and its byte for the next poll.
  if (ready > 0 && (fds[1].revents & POLLIN)) signals::drainWake();
  handleSignals(input);

  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
    input.bytes += readInput(fds[0].revents);
  }
  return input;
}

void TerminalSession::deferStops(bool defer) {
  stopsDeferred_ = defer;
}

Clock::time_point TerminalSession::now() {
  return Clock::now();
}

unsigned char TerminalSession::eraseCharacter() {
  return saved_.c_cc[VERASE];
}

std::unique_ptr<KeySource> TerminalSession::takeScanCodes() {
  // Without a guardian, a SIGKILL would leave the console typing nothing.
  if (!entered_ || keyboard_ || !guardian_) return nullptr;
  keyboard_ =
      linux_console::KeyboardGuard::take(inputFd_, outputFd_, *guardian_);
  if (!keyboard_) return nullptr;
  // A console left raw types nothing anyone can read: every way out gives
  // the keyboard back before anything else.
  signals::giveBackFirst(linux_console::giveBackKeyboardAtOnce);
  const std::optional<linux_console::KeyboardState> state = keyboard_->state();
  if (!state) return nullptr;
  return std::make_unique<linux_console::RawKeys>(*keyboard_, *state);
}

// False when the terminal refused raw mode; nothing is written then.
// `action` says what becomes of input not read yet: taken again after a
// stop, nothing the user typed is thrown away.
bool TerminalSession::enterModes(std::string_view sequence, int action) {
  const bool fresh = signals::held() == signals::Held::nothing;
  const termios raw = rawFrom(saved_);
  {
    const signals::OutputBusy busy;
    throwIfAskedToEnd();
    if (fresh) {
      signals::prepare(saved_, restoreBytes_);
      signals::hold(signals::Held::settings);
      if (guardian_) guardian_->terminalTaken(saved_, raw, restoreBytes_);
    }
    if (tcsetattr(inputFd_, action, &raw) != 0) {
      if (fresh) signals::hold(signals::Held::nothing);
      return false;
    }
    signals::hold(signals::Held::modes);
  }
  std::string bytes(sequence);
  bytes += mouseReportsOff;
  write(bytes);
  return true;
}

// Taking the terminal again after a stop fails only when it has gone
// (a hang-up sends SIGCONT too).
void TerminalSession::reenterModes(std::string_view sequence) {
  if (!enterModes(sequence, TCSANOW)) throw TerminalLost{};
}

void TerminalSession::restoreTerminal() {
  noticeGuardiansGiveBack();
  // The keyboard first: a console left raw types nothing anyone can read.
  if (keyboard_) keyboard_->giveBack();
  const signals::Held held = signals::held();
  if (held != signals::Held::nothing && signals::terminateSignal() != 0) {
    // Ending on a signal: what the terminal takes at once, as a handler
    // would; a terminal that does not read must not keep us.
    signals::giveBackAtOnce();
  } else if (held != signals::Held::nothing) {
    const signals::OutputBusy busy;
    if (held == signals::Held::modes) {
      posix::writeAll(outputFd_, signals::preparedRestoreBytes(),
                      posix::Patience::untilWritten);
    }
    signals::hold(signals::Held::settings);
    // TCSAFLUSH also drops unread input, so that the rest of a sequence or
    // a late reply does not end up at the shell's prompt.
    setAttributesWithTtouBlocked(inputFd_, TCSAFLUSH, saved_);
    signals::hold(signals::Held::nothing);
  }
  if (guardian_) guardian_->givenBack();
}

// While the process was stopped, its guardian may have given the terminal
// back to the user (a SIGSTOP, which no handler sees): then nothing is
// ours to give back, and everything is to be taken again.
void TerminalSession::noticeGuardiansGiveBack() {
  if (!guardian_ || !guardian_->gaveBackForStop()) return;
  if (keyboard_) keyboard_->givenBackMeanwhile();
  signals::hold(signals::Held::nothing);
}

void TerminalSession::handleSignals(TerminalInput& input) {
  // Each request is acted on, also one that came while another was.
  for (;;) {
    throwIfAskedToEnd();
    if (!stopsDeferred_ && signals::takeSuspendRequest()) {
      suspend(input);
    } else if (signals::takeContinued()) {
      // Stopped by SIGSTOP and continued: the shell may have reset the
      // terminal in between.
      resume();
    } else {
      break;
    }
    input.needsRepaint = true;
    input.resumed = true;
  }
  if (signals::takeResized()) input.needsRepaint = true;
  if (input.needsRepaint) readSize(outputFd_, lastSize_);
}

// Give the terminal back, stop as SIGTSTP would, and take it again when
// continued. What was typed before the stop is read first, so that giving
// the terminal back does not throw it away.
void TerminalSession::suspend(TerminalInput& input) {
  if (signals::held() == signals::Held::modes) input.bytes += readInput(0);
  restoreTerminal();
  signals::stopProcess();
  // The SIGCONT that continued us; any later request has its own wake-up.
  signals::takeContinued();
  resume();
}

// After a stop: the whole terminal again if it was given back (the user
// may have changed its settings meanwhile), otherwise the modes that the
// shell may have reset.
void TerminalSession::resume() {
  noticeGuardiansGiveBack();
  awaitForeground();
  if (signals::held() == signals::Held::nothing) {
    tcgetattr(inputFd_, &saved_);
    reenterModes(enterSequence);
    if (!startModes_.empty()) write(startModes_);
    if (keyboard_) keyboard_->takeAgain();
  } else {
    reenterModes(reassertSequence);
  }
}

// Continued while the shell has the terminal (bg, or the SIGCONT that
// follows the SIGTERM of kill %1): taking it from there would stop us
// again with SIGTTOU. Wait, touching nothing, until we are in the
// foreground or asked to end. The shell's fg continues a job that runs in
// the background without a signal, so look again now and then.
void TerminalSession::awaitForeground() {
  for (;;) {
    throwIfAskedToEnd();
    const pid_t owner = tcgetpgrp(inputFd_);
    if (owner == -1 || owner == getpgrp()) return;
    if (signals::takeSuspendRequest()) {
      restoreTerminal();
      signals::stopProcess();
      continue;
    }
    // No POLLIN: the input is the shell's now, but a hang-up still shows.
    std::array<pollfd, 2> fds{
        {{inputFd_, 0, 0}, {signals::wakeFd(), POLLIN, 0}}
    };
    const int ready =
        ::poll(fds.data(), fds.size(), foregroundCheckMilliseconds);
    signals::drainWake();
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      throw TerminalLost{};
    }
  }
}

// Everything that has come, in as few reads as it takes (one, unless a
// flood fills the buffer). The terminal is gone when poll said so and
// nothing more is there to read.
std::string TerminalSession::readInput(short events) const {
  std::string bytes;
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t n = ::read(inputFd_, buffer.data(), buffer.size());
    if (n > 0) bytes.append(buffer.data(), static_cast<std::size_t>(n));
    if (n == static_cast<ssize_t>(buffer.size())) continue;
    if (n < 0 && errno == EINTR) continue;
    const bool gone =
        n < 0 ? errno != EAGAIN
              : n == 0 && (events & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (gone && bytes.empty()) throw TerminalLost{};
    return bytes;
  }
}

}  // namespace console
