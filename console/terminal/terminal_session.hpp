#pragma once
// The process's own terminal: raw input, the alternate screen and the
// keyboard modes while the program runs, and the terminal given back
// exactly as it was on every way out, signals and crashes included.
// The only code of the console that talks to the operating system.

#include <memory>
#include <optional>
#include <string>

#include <termios.h>

#include "console/terminal/linux_console/guardian.hpp"
#include "console/terminal/linux_console/keyboard_guard.hpp"
#include "console/terminal/terminal.hpp"

namespace console {

class TerminalSession final : public Terminal {
 public:
  // The terminal on these descriptors: the process's standard input and
  // output, or a pseudo-terminal in the tests.
  explicit TerminalSession(int inputFd = 0, int outputFd = 1);
  ~TerminalSession() override;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void enter() override;
  void leave() override;
  void addModes(std::string_view start, std::string_view exit) override;
  TerminalSize size() override;
  void write(std::string_view bytes) override;
  TerminalInput poll(std::optional<Clock::duration> timeout) override;
  void deferStops(bool defer) override;
  Clock::time_point now() override;
  unsigned char eraseCharacter() override;
  std::unique_ptr<KeySource> takeScanCodes() override;

 private:
  bool enterModes(std::string_view sequence, int action);
  void reenterModes(std::string_view sequence);
  void restoreTerminal();
  void noticeGuardiansGiveBack();
  void handleSignals(TerminalInput& input);
  void suspend(TerminalInput& input);
  void resume();
  void awaitForeground();
  std::string readInput(short events) const;

  int inputFd_;
  int outputFd_;
  bool entered_ = false;
  bool stopsDeferred_ = false;
  termios saved_{};
  TerminalSize lastSize_;
  std::string startModes_;    // added after the probe's answer
  std::string restoreBytes_;  // every way out, the added modes' end in it
  // On the process's own Linux console, from before the first setting
  // changes until everything is given back: what gives the console back
  // should the process stop or end without doing so.
  std::optional<linux_console::Guardian> guardian_;
  // The Linux console's keyboard, while it is taken raw.
  std::unique_ptr<linux_console::KeyboardGuard> keyboard_;
};

}  // namespace console
