#include "console/terminal/terminal_signals.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "console/errors.hpp"
#include "console/terminal/posix/write_all.hpp"

namespace console::signals {

namespace {

// Asynchronous requests to end, whose default action would end the process
// at once: the main loop gives the terminal back and dies of the signal.
constexpr std::array requestSignals{
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2,   SIGALRM,
    SIGPROF, SIGPOLL, SIGXCPU, SIGPWR,  SIGSTKFLT, SIGVTALRM,
};
// Faults, and the signals of a failed write: nothing of the program can be
// trusted to run on, so the handler gives the terminal back and dies.
constexpr std::array faultSignals{
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGXFSZ,
};
constexpr std::array eventSignals{SIGTSTP, SIGCONT, SIGWINCH};

// The faults the kernel ends the process for even when they are ignored
// (and abort(), which resets an ignored SIGABRT): the terminal must be
// given back for a real one whatever the parent chose.
bool endsTheProcessWhenIgnored(int signal) {
  return signal != SIGPIPE && signal != SIGXFSZ;
}

// What the handlers share with the session. A handler reaches nothing but
// globals; the flags are volatile sig_atomic_t, and what they guard is
// published before them behind a signal fence.
struct SignalState {
  volatile Held held = Held::nothing;
  volatile std::sig_atomic_t outputBusy = 0;
  volatile std::sig_atomic_t terminateSignal = 0;
  volatile std::sig_atomic_t suspendRequested = 0;
  volatile std::sig_atomic_t continued = 0;
  volatile std::sig_atomic_t resized = 0;
  GiveBack volatile giveBackFirst = nullptr;
  int inputFd = -1;
  int outputFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  termios settings{};
  std::array<char, restoreCapacity> restore{};
  std::size_t restoreLength = 0;
};
SignalState state;

struct SavedAction {
  struct sigaction action;
  bool installed = false;
};
std::array<SavedAction, NSIG> savedActions;

// A handler runs here, so that a stack overflow can still be reported.
alignas(16) std::array<char, 65536> alternateStack;
stack_t previousStack{};

// Every signal handled here, and SIGTTOU: blocked while a handler runs, so
// that nothing interrupts a restore, and so that giving the terminal back
// from a background process group does not stop the process.
sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : requestSignals)
    sigaddset(&set, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    sigaddset(&set, signal);
  for (int signal : faultSignals)
    sigaddset(&set, signal);
  for (int signal : eventSignals)
    sigaddset(&set, signal);
  sigaddset(&set, SIGTTOU);
  return set;
}

void wakeMainLoop() {
  const int savedErrno = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(state.wakeWrite, &byte, 1);
  errno = savedErrno;
}

void onRequest(int signal) {
  if (state.outputBusy) {
    // The main loop may be stuck in a write that never ends.
    giveBackAtOnce();
    dieOf(signal);
  }
  state.terminateSignal = signal;
  wakeMainLoop();
}

void onEvent(int signal) {
  if (signal == SIGTSTP) state.suspendRequested = 1;
  if (signal == SIGCONT) state.continued = 1;
  if (signal == SIGWINCH) state.resized = 1;
  wakeMainLoop();
}

// The program may be anywhere, its heap and locks included: only
// async-signal-safe calls from here on.
void onFault(int signal) {
  giveBackAtOnce();
  dieOf(signal);
}

// A fault the parent left ignored: the kernel ends the process for a real
// one whatever the parent chose, and so does abort(), so those give the
// terminal back; one that another process sent with kill is ignored, as
// the parent asked.
void onIgnoredFault(int signal, siginfo_t* info, void*) {
  const bool sentByAnother = info->si_code <= 0 && info->si_pid != getpid();
  if (!sentByAnother) onFault(signal);
}

bool ignoredNow(int signal) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

void installAction(int signal, const struct sigaction& action) {
  SavedAction& slot = savedActions[static_cast<std::size_t>(signal)];
  slot.installed = sigaction(signal, &action, &slot.action) == 0;
}

void installHandler(int signal, void (*handler)(int), int flags,
                    bool keepIgnored, const sigset_t& mask) {
  savedActions[static_cast<std::size_t>(signal)].installed = false;
  // A signal the user's shell ignores (SIGHUP under nohup, say) stays so.
  if (keepIgnored && ignoredNow(signal)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = mask;
  action.sa_flags = flags;
  installAction(signal, action);
}

void openWakePipe() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw IllegalFunctionCall("no pipe could be made to watch for signals");
  }
  state.wakeRead = fds[0];
  state.wakeWrite = fds[1];
}

void closeWakePipe() {
  if (state.wakeRead >= 0) close(state.wakeRead);
  if (state.wakeWrite >= 0) close(state.wakeWrite);
  state.wakeRead = state.wakeWrite = -1;
}

}  // namespace

void dieOf(int signal) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);  // held back by the handler's mask until unblocked
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal);
}

void install(int inputFd, int outputFd) {
  openWakePipe();
  state.inputFd = inputFd;
  state.outputFd = outputFd;
  state.terminateSignal = 0;
  state.suspendRequested = 0;
  state.continued = 0;
  state.resized = 0;

  stack_t ours{};
  ours.ss_sp = alternateStack.data();
  ours.ss_size = alternateStack.size();
  sigaltstack(&ours, &previousStack);

  const sigset_t mask = handledSignals();
  for (int signal : requestSignals) {
    installHandler(signal, onRequest, SA_RESTART | SA_ONSTACK, true, mask);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    installHandler(signal, onRequest, SA_RESTART | SA_ONSTACK, true, mask);
  }
  for (int signal : eventSignals) {
    installHandler(signal, onEvent, SA_RESTART | SA_ONSTACK, signal == SIGTSTP,
                   mask);
  }
  for (int signal : faultSignals) {
    if (endsTheProcessWhenIgnored(signal) && ignoredNow(signal)) {
      struct sigaction action {};
      action.sa_sigaction = onIgnoredFault;
      action.sa_mask = mask;
      action.sa_flags = SA_ONSTACK | SA_SIGINFO;
      installAction(signal, action);
    } else {
      installHandler(signal, onFault, SA_ONSTACK, true, mask);
    }
  }
}

void giveBackFirst(GiveBack giveBack) {
  state.giveBackFirst = giveBack;
}

void uninstall() {
  for (std::size_t signal = 0; signal < savedActions.size(); ++signal) {
    SavedAction& slot = savedActions[signal];
    if (slot.installed) {
      sigaction(static_cast<int>(signal), &slot.action, nullptr);
    }
    slot.installed = false;
  }
  sigaltstack(&previousStack, nullptr);
  closeWakePipe();
  state.giveBackFirst = nullptr;
}

void prepare(const termios& settings, std::string_view restoreBytes) {
  if (restoreBytes.size() > restoreCapacity) {
    throw std::length_error("restore bytes longer than their buffer");
  }
  state.settings = settings;
  std::copy(restoreBytes.begin(), restoreBytes.end(), state.restore.begin());
  state.restoreLength = restoreBytes.size();
}

std::string_view preparedRestoreBytes() {
  return {state.restore.data(), state.restoreLength};
}

void hold(Held what) {
  // A handler that sees what is raised sees all that prepare() published.
  std::atomic_signal_fence(std::memory_order_release);
  state.held = what;
}

Held held() {
  return state.held;
}

void giveBackAtOnce() {
  const int savedErrno = errno;
  // From the main loop, a handler must not start the same restore again.
  const sigset_t mask = handledSignals();
  sigset_t previousMask;
  sigprocmask(SIG_BLOCK, &mask, &previousMask);
  // What must come back first (the Linux console's keyboard), as on
  // every way out.
  if (const GiveBack first = state.giveBackFirst) first();
  const Held what = state.held;
  std::atomic_signal_fence(std::memory_order_acquire);
  if (what != Held::nothing) {
    state.held = Held::nothing;
    if (what == Held::modes) {
      posix::writeAll(state.outputFd,
                      {state.restore.data(), state.restoreLength},
                      posix::Patience::briefly);
    }
    tcsetattr(state.inputFd, TCSANOW, &state.settings);
    // As TCSAFLUSH would, without waiting for the output to drain: the
    // rest of a sequence must not reach the shell's prompt.
    tcflush(state.inputFd, TCIFLUSH);
  }
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  errno = savedErrno;
}

OutputBusy::OutputBusy() {
  state.outputBusy = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

OutputBusy::~OutputBusy() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  state.outputBusy = 0;
}

int terminateSignal() {
  return state.terminateSignal;
}

bool takeSuspendRequest() {
  if (!state.suspendRequested) return false;
  state.suspendRequested = 0;
  return true;
}

bool takeContinued() {
  if (!state.continued) return false;
  state.continued = 0;
  return true;
}

bool takeResized() {
  if (!state.resized) return false;
  state.resized = 0;
  return true;
}

int wakeFd() {
  return state.wakeRead;
}

void drainWake() {
  std::array<char, 64> sink;
  while (::read(state.wakeRead, sink.data(), sink.size()) > 0) {
  }
}

void stopProcess() {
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
}

}  // namespace console::signals
