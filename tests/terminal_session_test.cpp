#include "console/terminal/terminal_session.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/pseudo_terminal.hpp"

namespace console {
namespace {

using testing::PseudoTerminal;

// Taking over the terminal, and each way of giving it back, byte for byte:
// the modes added after the probe's answer are taken off in the middle.
// Mouse reports are switched off and left off.
const std::string enterBytes =
    "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1036s\x1b[?1036h"
    "\x1b[?9;1000;1001;1002;1003l";
std::string restoreWith(const std::string& addedModes) {
  return "\x18\x1b[?2026l\x1b[r\x1b[m" + addedModes +
         "\x1b[?1036r\x1b[?7h\x1b[?25h\x1b[H\x1b[2J\x1b[?1049l";
}
const std::string restoreBytes = restoreWith("");
// Those of kitty's keyboard protocol, and the Linux console's palette.
const std::string addedStart = "\x1b[>1u";
const std::string addedExit = "\x1b[<u\x1b]R";

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct Disposition {
  void (*handler)(int);
  unsigned flags;
  friend bool operator==(const Disposition&, const Disposition&) = default;
};

// Every signal's handler and the flags that change how it runs (the C
// library adds one of its own to each action it sets).
std::vector<Disposition> dispositions() {
  constexpr unsigned behaviour = SA_RESTART | SA_ONSTACK | SA_NODEFER |
                                 SA_RESETHAND | SA_SIGINFO | SA_NOCLDSTOP;
  std::vector<Disposition> all;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    all.push_back({action.sa_handler,
                   static_cast<unsigned>(action.sa_flags) & behaviour});
  }
  return all;
}

Disposition dispositionOf(int signal) {
  return dispositions()[static_cast<std::size_t>(signal - 1)];
}

Disposition before(const std::vector<Disposition>& all, int signal) {
  return all[static_cast<std::size_t>(signal - 1)];
}

struct SignalStack {
  void* base;
  std::size_t size;
  bool disabled;
  friend bool operator==(const SignalStack&, const SignalStack&) = default;
};

// The alternate signal stack as it is now (a sanitizer may have one too).
SignalStack alternateStack() {
  stack_t stack{};
  sigaltstack(nullptr, &stack);
  const bool disabled = (stack.ss_flags & SS_DISABLE) != 0;
  return {disabled ? nullptr : stack.ss_sp, disabled ? 0 : stack.ss_size,
          disabled};
}

TEST(TerminalSession, EntersAndLeavesWithExactlyItsModes) {
  PseudoTerminal pty({80, 25});
  const termios before = pty.settings();
  TerminalSession session(pty.terminal(), pty.terminal());
  session.enter();
  EXPECT_EQ(pty.written(enterBytes.size()), enterBytes);
  const termios raw = pty.settings();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  session.write("frame");
  EXPECT_EQ(pty.written(5), "frame");
  session.leave();
  EXPECT_EQ(pty.written(restoreBytes.size()), restoreBytes);
  EXPECT_TRUE(sameSettings(pty.settings(), before));
  session.leave();  // a second time: nothing more
  EXPECT_EQ(pty.written(0), "");
}

TEST(TerminalSession, APseudoTerminalKeepsItsKeyboardAsBytes) {
  PseudoTerminal pty({80, 25});
  TerminalSession session(pty.terminal(), pty.terminal());
  session.enter();
  pty.written(enterBytes.size());
  const termios raw = pty.settings();
  EXPECT_EQ(session.takeScanCodes(), nullptr);
  // Nothing was touched, and no guardian started.
  EXPECT_TRUE(sameSettings(pty.settings(), raw));
  EXPECT_EQ(pty.written(0), "");
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  session.leave();
}

TEST(TerminalSession, ModesAddedAfterEnteringAreTakenOffOnLeaving) {
  PseudoTerminal pty({80, 25});
  TerminalSession session(pty.terminal(), pty.terminal());
  session.enter();
  session.addModes(addedStart, addedExit);
  EXPECT_EQ(pty.written(enterBytes.size() + addedStart.size()),
            enterBytes + addedStart);
  session.leave();
  const std::string restore = restoreWith(addedExit);
  EXPECT_EQ(pty.written(restore.size()), restore);
}

TEST(TerminalSession, LeavingPutsBackEverySignalAndTheSignalStack) {
  PseudoTerminal pty({80, 25});
  std::signal(SIGUSR2, SIG_IGN);  // as a parent may leave it
  const std::vector<Disposition> found = dispositions();
  const SignalStack stackFound = alternateStack();
  {
    TerminalSession session(pty.terminal(), pty.terminal());
    session.enter();
    EXPECT_NE(dispositionOf(SIGUSR1), before(found, SIGUSR1));
    EXPECT_NE(dispositionOf(SIGRTMIN), before(found, SIGRTMIN));
    EXPECT_NE(dispositionOf(SIGSEGV), before(found, SIGSEGV));
    EXPECT_EQ(dispositionOf(SIGUSR2).handler, SIG_IGN);  // stays ignored
    EXPECT_NE(alternateStack(), stackFound);
    EXPECT_FALSE(alternateStack().disabled);
  }
  EXPECT_EQ(dispositions(), found);
  EXPECT_EQ(alternateStack(), stackFound);
  std::signal(SIGUSR2, SIG_DFL);
}

// The rule for the size is applied before anything changes.
TEST(TerminalSession, RefusesASizeItCannotShowAndChangesNothing) {
  for (const TerminalSize size : {
           TerminalSize{80,    23   },
           TerminalSize{79,    24   },
           TerminalSize{0,     25   },
           TerminalSize{65535, 65535}
  }) {
    SCOPED_TRACE(sizeText(size));
    PseudoTerminal pty(size);
    const termios before = pty.settings();
    const std::vector<Disposition> signalsBefore = dispositions();
    TerminalSession session(pty.terminal(), pty.terminal());
    try {
      session.enter();
      ADD_FAILURE() << "entered";
    } catch (const IllegalFunctionCall& refused) {
      EXPECT_EQ(refused.reason(),
                tooSmallReason("the terminal", size.columns, size.rows));
    }
    EXPECT_EQ(pty.written(0), "");
    EXPECT_TRUE(sameSettings(pty.settings(), before));
    EXPECT_EQ(dispositions(), signalsBefore);
  }
}

// The terminal opened the wrong way round on one side, as a broken
// redirection does (`zelvorand 1</dev/tty`): refused before anything
// changes, the side named.
TEST(TerminalSession, RefusesATerminalOpenedTheWrongWayRound) {
  struct Case {
    int inputAccess;
    int outputAccess;
    const char* reason;
  };
  const Case cases[] = {
      {O_RDWR,   O_RDONLY,
       "standard output is the terminal, but opened only for reading"},
      {O_WRONLY, O_RDWR,
       "standard input is the terminal, but opened only for writing" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    PseudoTerminal pty({80, 25});
    const std::string path = ttyname(pty.terminal());
    const int input = open(path.c_str(), c.inputAccess | O_NOCTTY);
    const int output = open(path.c_str(), c.outputAccess | O_NOCTTY);
    ASSERT_GE(input, 0);
    ASSERT_GE(output, 0);
    const termios before = pty.settings();
    {
      TerminalSession session(input, output);
      try {
        session.enter();
        ADD_FAILURE() << "entered";
      } catch (const IllegalFunctionCall& refused) {
        EXPECT_EQ(refused.reason(), c.reason);
      }
    }
    EXPECT_EQ(pty.written(0), "");
    EXPECT_TRUE(sameSettings(pty.settings(), before));
    close(input);
    close(output);
  }
}

// A fault: its handler gives the terminal back, and the process dies of
// the same signal; a real one (here raised by the process itself) also
// when the parent left the signal ignored.
TEST(TerminalSession, AFaultGivesTheTerminalBackAndEndsTheProcessByIt) {
  struct Case {
    int fault;
    bool ignoredByParent;
  };
  for (const Case c : {
           Case{SIGSEGV, false},
           Case{SIGABRT, false},
           Case{SIGPIPE, false},
           Case{SIGXFSZ, false},
           Case{SIGSEGV, true },
           Case{SIGABRT, true },
  }) {
    const int fault = c.fault;
    SCOPED_TRACE(std::string(strsignal(fault)) +
                 (c.ignoredByParent ? ", ignored by the parent" : ""));
    PseudoTerminal pty({80, 25});
    const termios before = pty.settings();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      if (c.ignoredByParent) std::signal(fault, SIG_IGN);
      TerminalSession session(pty.terminal(), pty.terminal());
      session.enter();
      session.addModes(addedStart, addedExit);
      raise(fault);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, fault);
    const std::string expected =
        enterBytes + addedStart + restoreWith(addedExit);
    EXPECT_EQ(pty.written(expected.size()), expected);
    EXPECT_TRUE(sameSettings(pty.settings(), before));
  }
}

}  // namespace
}  // namespace console
