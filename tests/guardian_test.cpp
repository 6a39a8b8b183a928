#include "console/terminal/linux_console/guardian.hpp"

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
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
    guardian->taken({0, 0, found, raw, restoreBytes});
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

TEST(Guardian, DoesNothingWhenTheKeyboardWasGivenBack) {
  PseudoTerminal pty({80, 25});
  Taken taken(pty);
  ASSERT_TRUE(taken.guardian);
  tellGivenBack(taken.guardian->fd());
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
  tellGivenBack(taken.guardian->fd());
  termios foundLater = taken.found;
  foundLater.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  taken.guardian->taken({0, 0, foundLater, taken.raw, "again"});
  const pid_t pid = end(taken.guardian);
  EXPECT_EQ(pty.written(5), "again");
  EXPECT_TRUE(endsWithin(pid, hang));
  EXPECT_TRUE(sameModes(pty.settings(), foundLater));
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

}  // namespace
}  // namespace console::linux_console
