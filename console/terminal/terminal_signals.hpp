#pragma once
// The signals of the terminal session: handlers that record a request to
// end, stop or repaint for the main loop, and that give the terminal back
// themselves when the process has to die at once (a fault, or a request
// while the main loop may be stuck writing to a terminal that does not
// read). POSIX; used by the terminal session, and by the process host to
// end the process.

#include <csignal>
#include <string_view>

#include <termios.h>

namespace console::signals {

// What a handler has to take off the terminal if the process dies now.
enum class Held : std::sig_atomic_t {
  nothing,
  settings,  // raw mode may be in force
  modes,     // raw mode and the modes the restore bytes take off
};

// Takes over every signal whose default action would end the process, and
// SIGTSTP, SIGCONT and SIGWINCH; a signal the parent left ignored stays
// ignored, though a real fault (which the kernel ends the process for
// anyway) still gives the terminal back. Throws
// IllegalFunctionCall when the main loop's wake-up pipe cannot be made.
void install(int inputFd, int outputFd);
// Puts every disposition and the alternate signal stack back as they were.
void uninstall();

// What giveBackAtOnce gives back before anything else, until uninstall:
// set by whoever holds something that must come back first (the Linux
// console's keyboard: a console left raw types nothing anyone can read).
// The function must be async-signal-safe and safe to call twice.
using GiveBack = void (*)();
void giveBackFirst(GiveBack giveBack);

// The settings and the bytes a handler restores: copied into memory the
// handlers own, before hold() raises what they apply to. The restore
// bytes must be prepared at most restoreCapacity long.
inline constexpr std::size_t restoreCapacity = 256;
void prepare(const termios& settings, std::string_view restoreBytes);
std::string_view preparedRestoreBytes();
void hold(Held what);
Held held();

// Gives back what is held (the restore bytes as far as the terminal takes
// them within a short grace, then the settings) and holds nothing more.
// Async-signal-safe; also the main loop's way out when a signal ends it.
void giveBackAtOnce();

// While the main loop may wait on the terminal (a write, or settings that
// wait for output to drain), a request to end is carried out by its
// handler instead of waiting for the loop.
class OutputBusy {
 public:
  OutputBusy();
  ~OutputBusy();
  OutputBusy(const OutputBusy&) = delete;
  OutputBusy& operator=(const OutputBusy&) = delete;
};

// What the handlers recorded for the main loop. terminateSignal() is the
// signal that asked the process to end (0 while none did); the others are
// read and cleared.
int terminateSignal();
bool takeSuspendRequest();
bool takeContinued();
bool takeResized();

// Readable whenever a handler has recorded something; drained by the loop.
int wakeFd();
void drainWake();

// Ends the process by the signal's default action, as its parent expects:
// killed by that signal (with a core dump where the signal makes one).
// Async-signal-safe.
[[noreturn]] void dieOf(int signal);

// Stops the process as SIGTSTP's default action would, and returns once
// it is continued.
void stopProcess();

}  // namespace console::signals
