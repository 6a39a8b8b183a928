#include "console/terminal/linux_console/guardian.hpp"

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/pseudo_terminal.hpp"

// The guardian on a pseudo-terminal: no keyboard mode to give back there,
// but the settings, the bytes and the process's life are those of the
// Linux console.
namespace console::linux_console {
namespace {

using testing::PseudoTerminal;

const std::string restoreBytes = "\x18\x1b]R\x1b[?25h";

termios rawFrom(termios settings) {
  cfmakeraw(&settings);
  return settings;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

// How long a wait for the guardian waits before it counts as a hang: a
// busy machine may be seconds late.
constexpr std::chrono::milliseconds hang = std::chrono::seconds(30);

// True once the process has ended, within the time given.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t reaped = waitpid(pid, nullptr, WNOHANG);
    if (reaped == pid || (reaped < 0 && errno == ECHILD)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The program's side: the terminal taken raw, the guardian told so.
struct Taken {
  explicit Taken(PseudoTerminal& pty)
      : found(pty.settings()), raw(rawFrom(found)) {
    tcsetattr(pty.terminal(), TCSANOW, &raw);
    guardian = Guardian::start(pty.terminal());
    if (!guardian) return;
    pid = guardian->pid();
    guardian->terminalTaken(found, raw, restoreBytes);
  }
  // A guardian that failed to end is not left behind.
  ~Taken() {
    guardian.reset();
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  Taken(const Taken&) = delete;
  Taken& operator=(const Taken&) = delete;

  termios found;
  termios raw;
  std::optional<Guardian> guardian;
  pid_t pid = -1;
};

// The program ends: its end of the socket closes.
pid_t end(std::optional<Guardian>& guardian) {
  const pid_t pid = guardian->pid();
  guardian.reset();
  return pid;
}

TEST(Guardian, GivesBackWhatTheProgramLeftWhenItEndsWithoutDoingSo) {
  PseudoTerminal pty({80, 25});
  Taken taken(pty);
  ASSERT_TRUE(taken.guardian);
  const pid_t pid = end(taken.guardian);
  EXPECT_EQ(pty.written(restoreBytes.size()), restoreBytes);
  // Looked at once it has ended, its restore done.
  EXPECT_TRUE(endsWithin(pid, hang));
  EXPECT_TRUE(sameModes(pty.settings(), taken.found));
}

TEST(Guardian, DoesNothingWhenEverythingWasGivenBack) {
  PseudoTerminal pty({80, 25});
  Taken taken(pty);
  ASSERT_TRUE(taken.guardian);
  taken.guardian->givenBack();
  const pid_t pid = end(taken.guardian);
  EXPECT_TRUE(endsWithin(pid, hang));
  EXPECT_EQ(pty.written(0), "");
  EXPECT_TRUE(sameModes(pty.settings(), taken.raw));
}

TEST(Guardian, GivesBackWhatItWasToldLast) {
  PseudoTerminal pty({80, 25});
  Taken taken(pty);
  ASSERT_TRUE(taken.guardian);
  // Given back for a stop, taken again with other settings found.
  taken.guardian->givenBack();
  termios foundLater = taken.found;
  foundLater.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  taken.guardian->terminalTaken(foundLater, taken.raw, "again");
  const pid_t pid = end(taken.guardian);
  EXPECT_EQ(pty.written(5), "again");
  EXPECT_TRUE(endsWithin(pid, hang));
  EXPECT_TRUE(sameModes(pty.settings(), foundLater));
}

TEST(Guardian, AKeyboardGivenBackLeavesTheTerminalItsToGiveBack) {
  // Killed between the two on the way out.
  PseudoTerminal pty({80, 25});
  Taken taken(pty);
  ASSERT_TRUE(taken.guardian);
  taken.guardian->keyboardTaken(0, 0);
  tellKeyboardGivenBack(taken.guardian->fd());
  end(taken.guardian);
  EXPECT_EQ(pty.written(restoreBytes.size()), restoreBytes);
  EXPECT_TRUE(sameModes(pty.settings(), taken.found));
}

TEST(Guardian,
     LeavesTheSettingsOfWhoeverHasTheTerminalNowAndResetsOnlyThePalette) {
  PseudoTerminal pty({80, 25});
  Taken taken(pty);
  ASSERT_TRUE(taken.guardian);
  // The shell was quicker, and has set its own.
  termios shells = taken.found;
  shells.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  tcsetattr(pty.terminal(), TCSANOW, &shells);
  end(taken.guardian);
  EXPECT_EQ(pty.written(3), "\x1b]R");
  EXPECT_TRUE(sameModes(pty.settings(), shells));
}

TEST(Guardian, LivesInAGroupOfItsOwnInTheSameSessionAndOutlivesTheJobsSignals) {
  PseudoTerminal pty({80, 25});
  Taken taken(pty);
  ASSERT_TRUE(taken.guardian);
  const pid_t pid = taken.guardian->pid();
  EXPECT_EQ(getpgid(pid), pid);
  EXPECT_EQ(getsid(pid), getsid(0));
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP}) {
    kill(pid, signal);
  }
  EXPECT_FALSE(endsWithin(pid, std::chrono::milliseconds(200)));
  end(taken.guardian);
  EXPECT_TRUE(endsWithin(pid, hang));
}

// A program of its own, the test's child as the viewer is its shell's: it
// takes the terminal raw, tells its guardian, and waits. Continued after a
// stop, it says whether its guardian gave the terminal back meanwhile.
class Program {
 public:
  explicit Program(PseudoTerminal& pty)
      : found(pty.settings()), raw(rawFrom(found)) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t test = getpid();
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      run(pty.terminal(), fds[1], test);
    }
    close(fds[1]);
    reports_ = fds[0];
    if (pid > 0) {
      const char word = report();
      traced = word == 'T';
      started = word == 'T' || word == 'P';
    }
  }
  // Neither it nor its guardian is left behind.
  ~Program() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (reports_ >= 0) close(reports_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Its next word, or 0 when none comes within seconds.
  char report() const {
    pollfd readable{reports_, POLLIN, 0};
    char word = 0;
    if (poll(&readable, 1, 5000) != 1 || read(reports_, &word, 1) != 1) {
      return 0;
    }
    return word;
  }

  // Until its parent hears of its stop.
  bool stopped() const {
    int status = 0;
    return waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
  }
  // Until its parent hears of its end.
  bool killed() {
    int status = 0;
    const bool reaped = waitpid(pid, &status, 0) == pid && WIFSIGNALED(status);
    if (reaped) pid = -1;
    return reaped;
  }

  termios found;
  termios raw;
  pid_t pid = -1;
  bool started = false;
  bool traced = false;  // its guardian sees its stops as they come

 private:
  static void onContinue(int) { continuedNow = 1; }

  // SIGCONT is let in only while it waits, so that none comes unseen
  // between a report and the wait.
  [[noreturn]] void run(int terminal, int reports, pid_t test) {
    // Not left behind by a test that is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != test) _exit(1);
    signal(SIGCONT, onContinue);
    sigset_t waiting;
    sigprocmask(SIG_SETMASK, nullptr, &waiting);
    sigset_t continuing = waiting;
    sigaddset(&continuing, SIGCONT);
    sigprocmask(SIG_SETMASK, &continuing, nullptr);
    std::optional<Guardian> guardian = Guardian::start(terminal);
    if (!guardian) _exit(1);
    tcsetattr(terminal, TCSANOW, &raw);
    guardian->terminalTaken(found, raw, restoreBytes);
    const char word = guardian->traces() ? 'T' : 'P';
    [[maybe_unused]] ssize_t ignored = write(reports, &word, 1);
    sigdelset(&waiting, SIGCONT);
    for (;;) {
      sigsuspend(&waiting);
      if (continuedNow) {
        continuedNow = 0;
        // Looked at first without hearing it, then heard.
        const bool unheard = guardian->gaveBackForStopUnheard();
        const char given = !guardian->gaveBackForStop() ? 'n'
                           : unheard                    ? 'y'
                                                        : '?';
        ignored = write(reports, &given, 1);
      }
    }
  }

  static inline volatile std::sig_atomic_t continuedNow = 0;
  int reports_ = -1;
};

// Where the kernel lets no process trace another, the guardian only looks
// now and then, and cannot be first.
#define SKIP_UNLESS_TRACED(program)                                \
  if (!(program).traced) {                                         \
    GTEST_SKIP() << "the guardian may not trace its program here"; \
  }

TEST(Guardian, GivesTheTerminalBackAsTheProgramStopsBeforeItsParentHears) {
  PseudoTerminal pty({80, 25});
  Program program(pty);
  ASSERT_TRUE(program.started);
  SKIP_UNLESS_TRACED(program);
  kill(program.pid, SIGSTOP);
  ASSERT_TRUE(program.stopped());
  // What the user's shell finds as it hears of the stop.
  EXPECT_TRUE(sameModes(pty.settings(), program.found));
  EXPECT_EQ(pty.written(restoreBytes.size()), restoreBytes);
  // Continued, the program learns that it is to take the terminal again,
  // once (and may look before it hears).
  kill(program.pid, SIGCONT);
  EXPECT_EQ(program.report(), 'y');
  kill(program.pid, SIGCONT);
  EXPECT_EQ(program.report(), 'n');
}

TEST(Guardian, AProgramStoppedThenKilledLeavesTheTerminalAsTheUserSetIt) {
  PseudoTerminal pty({80, 25});
  Program program(pty);
  ASSERT_TRUE(program.started);
  SKIP_UNLESS_TRACED(program);
  kill(program.pid, SIGSTOP);
  ASSERT_TRUE(program.stopped());
  pty.written(restoreBytes.size());
  // The shell sets its own while the program is stopped.
  termios shells = program.found;
  shells.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(pty.terminal(), TCSANOW, &shells);
  kill(program.pid, SIGKILL);
  ASSERT_TRUE(program.killed());
  EXPECT_TRUE(sameModes(pty.settings(), shells));
  EXPECT_EQ(pty.written(0), "");
}

TEST(Guardian, AKilledProgramsParentHearsOfItsEndOnlyOnceTheTerminalIsBack) {
  PseudoTerminal pty({80, 25});
  Program program(pty);
  ASSERT_TRUE(program.started);
  SKIP_UNLESS_TRACED(program);
  kill(program.pid, SIGKILL);
  ASSERT_TRUE(program.killed());
  EXPECT_TRUE(sameModes(pty.settings(), program.found));
  EXPECT_EQ(pty.written(restoreBytes.size()), restoreBytes);
}

TEST(Guardian, SignalsTheProgramHandlesReachItThroughTheGuardian) {
  PseudoTerminal pty({80, 25});
  Program program(pty);
  ASSERT_TRUE(program.started);
  SKIP_UNLESS_TRACED(program);
  // SIGCONT without a stop: handled, and nothing was given back.
  kill(program.pid, SIGCONT);
  EXPECT_EQ(program.report(), 'n');
  EXPECT_TRUE(sameModes(pty.settings(), program.raw));
}

}  // namespace
}  // namespace console::linux_console
