#pragma once
// The guardian: a small process that gives the Linux console back when
// the program cannot: while it is stopped (SIGSTOP, which no handler can
// see), and when it has ended without doing so (SIGKILL, or a crash its
// handlers did not survive). In a process group of its own, so that the
// job's signals do not reach it, and in the same session, so that it may
// still set the console's modes. It is told over a socket, whose other end
// only the program holds, what to give back whenever the program takes
// the terminal or its keyboard and when it gives them back, and it
// watches the program itself: it traces it (ptrace), which shows it a
// stopping signal before the program stops, and the program's end before
// the program's parent (the user's shell) can see either; where it may not
// trace, it looks at the program's state now and then. It gives back the
// keyboard mode, the lock states, the terminal's settings and modes and
// the palette, and it does no other work.

#include <cstddef>
#include <optional>
#include <string_view>

#include <sys/types.h>
#include <termios.h>

namespace console::linux_console {

// The longest restore bytes the guardian keeps.
inline constexpr std::size_t restoreCapacity = 256;

class Guardian {
 public:
  // Starts one for the terminal on this descriptor (it must take writes),
  // and waits until it watches; nothing when no process could be started.
  static std::optional<Guardian> start(int terminalFd);

  Guardian(Guardian&& other) noexcept;
  Guardian& operator=(Guardian&& other) noexcept;
  Guardian(const Guardian&) = delete;
  // Our end closed: the guardian ends (giving back nothing if told that
  // everything was given back), and is waited for a moment.
  ~Guardian();

  // The terminal is taken: the settings found and those the program set
  // (the guardian restores the settings only if nobody has changed them
  // since), and the bytes that end the program's modes and palette.
  void terminalTaken(const termios& found, const termios& raw,
                     std::string_view restoreBytes) const;
  // The keyboard is taken: its mode and lock flags (as KDGKBLED reads
  // them) found.
  void keyboardTaken(int mode, int lockFlags) const;
  // The program has given everything back itself.
  void givenBack() const;
  // True when the guardian has given the terminal back while the program
  // was stopped, since the program last asked: there is then nothing to
  // give back, and everything to take again.
  bool gaveBackForStop() const;
  // The same, without the program hearing it: gaveBackForStop still will.
  bool gaveBackForStopUnheard() const;

  // The descriptor tellKeyboardGivenBack writes to.
  int fd() const { return socket_; }
  pid_t pid() const { return pid_; }
  // It sees the program's stops as they come (it traces the program).
  bool traces() const { return traces_; }

 private:
  Guardian(int socket, pid_t pid, bool traces)
      : socket_(socket), pid_(pid), traces_(traces) {}

  int socket_;
  pid_t pid_;
  bool traces_;
};

// The keyboard was given back: the guardian leaves it alone from now on.
// Async-signal-safe.
void tellKeyboardGivenBack(int guardianFd);

}  // namespace console::linux_console
