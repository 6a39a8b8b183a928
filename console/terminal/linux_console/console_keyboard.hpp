#pragma once
// The port through which the terminal host reaches the keyboard of a Linux
// virtual console it has taken raw: the process's own console
// (keyboard_guard) or one in memory for tests.

#include <optional>

#include "console/terminal/linux_console/keymap.hpp"
#include "console/terminal/linux_console/scan_code_decoder.hpp"

namespace console::linux_console {

class ConsoleKeyboard {
 public:
  virtual ~ConsoleKeyboard() = default;

  // The lock states and the modifiers down as the kernel has them now;
  // nothing when the keyboard is no longer raw (given back for a stop and
  // not taken again), so that keys come as bytes again.
  virtual std::optional<KeyboardState> state() = 0;
  // The lock states the LEDs show, and the kernel keeps for this console.
  virtual void showLocks(unsigned locks) = 0;
  // Switches to that console, as the kernel's own Ctrl+Alt+Fn would: only
  // to one that is in use and not this one. True when it switched.
  virtual bool switchTo(int console) = 0;
  // This console is the one shown.
  virtual bool shown() = 0;
  // The keymap as the kernel has it now (loadkeys may have changed it
  // while this console was not shown); nothing where it cannot be read.
  virtual std::optional<Keymap> keymap() = 0;
};

}  // namespace console::linux_console
