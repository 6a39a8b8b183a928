#pragma once
// The keyboard of the Linux virtual console the process runs on, taken
// raw (PC scan codes) while the program runs and given back, mode and lock
// states as found, on every way out: by this guard, by the signal
// handlers (keyboard_restore) and, when the process could not, by its
// guardian.

#include <memory>
#include <optional>
#include <string_view>

#include <termios.h>

#include "console/terminal/linux_console/console_keyboard.hpp"
#include "console/terminal/linux_console/guardian.hpp"

namespace console::linux_console {

class KeyboardGuard final : public ConsoleKeyboard {
 public:
  // The keyboard of the terminal on these descriptors, taken raw, when it
  // is a Linux virtual console that is the process's controlling terminal
  // and in a mode of its own (K_XLATE or K_UNICODE), a guardian could be
  // started for it and the kernel let the mode be set; nothing, with
  // nothing changed, in every other case. `found` are the terminal's
  // settings as found and `restoreBytes` what ends the program's modes,
  // for the guardian.
  static std::unique_ptr<KeyboardGuard> take(int inputFd, int outputFd,
                                             const termios& found,
                                             std::string_view restoreBytes);
  ~KeyboardGuard() override;
  KeyboardGuard(const KeyboardGuard&) = delete;
  KeyboardGuard& operator=(const KeyboardGuard&) = delete;

  // The mode and lock states found, back (for a stop, or the end).
  void giveBack();
  // After a stop: the mode and lock states found anew, and raw again.
  // False, with the keyboard left as it is, when that cannot be.
  bool takeAgain(const termios& found, std::string_view restoreBytes);

  std::optional<KeyboardState> state() override;
  void showLocks(unsigned locks) override;
  bool switchTo(int console) override;
  bool shown() override;
  std::optional<Keymap> keymap() override;

 private:
  KeyboardGuard(int fd, int console, Guardian guardian);
  bool takeRaw(const termios& found, std::string_view restoreBytes);

  int fd_;
  int console_;
  Guardian guardian_;
  int mode_ = 0;       // as found
  int lockFlags_ = 0;  // as found: their defaults are kept
  bool raw_ = false;
  // Read as the keyboard was taken, before it was raw; handed out once.
  std::optional<Keymap> takenKeymap_;
};

}  // namespace console::linux_console
