#pragma once
// The guardian: a small process that gives the Linux console's keyboard
// back when the program could not (SIGKILL, or a crash its handlers did
// not survive). In a process group of its own, so that the job's signals
// do not reach it, and in the same session, so that it may still set the
// console's keyboard mode. It waits on a socket whose other end only the
// program holds, told what to restore whenever the keyboard is taken and
// when it is given back; when the program has ended without giving it
// back, it restores the keyboard mode, the lock states, the terminal's
// modes and settings and the palette, and exits. It does no other work.

#include <cstddef>
#include <optional>
#include <string_view>

#include <sys/types.h>
#include <termios.h>

namespace console::linux_console {

// What the guardian gives back: the keyboard mode and lock flags (as
// KDGKBLED reads them) found, the settings found and those the program
// set (the guardian restores the settings only if nobody has changed
// them since), and the bytes that end the program's modes and palette.
// The longest restore bytes the guardian keeps.
inline constexpr std::size_t restoreCapacity = 256;

struct Restore {
  int mode = 0;
  int lockFlags = 0;
  termios found{};
  termios raw{};
  std::string_view bytes;
};

class Guardian {
 public:
  // Starts one for the terminal on this descriptor (it must take writes);
  // nothing when no process could be started.
  static std::optional<Guardian> start(int terminalFd);

  Guardian(Guardian&& other) noexcept;
  Guardian& operator=(Guardian&& other) noexcept;
  Guardian(const Guardian&) = delete;
  // Our end closed: the guardian ends (restoring nothing if told that the
  // keyboard was given back), and is waited for a moment.
  ~Guardian();

  // The keyboard is taken: what to give back if the program ends now.
  void taken(const Restore& restore) const;
  // The descriptor tellGivenBack writes to.
  int fd() const { return socket_; }
  pid_t pid() const { return pid_; }

 private:
  Guardian(int socket, pid_t pid) : socket_(socket), pid_(pid) {}

  int socket_;
  pid_t pid_;
};

// The keyboard was given back: nothing for the guardian to do.
// Async-signal-safe.
void tellGivenBack(int guardianFd);

}  // namespace console::linux_console
