#pragma once
// The keyboard of the Linux virtual console the process runs on, taken
// raw (PC scan codes) while the program runs and given back, mode and lock
// states as found, on every way out: by this guard, by the signal
// handlers (keyboard_restore) and, when the process could not (stopped,
// or ended outright), by its guardian.

#include <memory>
#include <optional>

#include "console/terminal/linux_console/console_keyboard.hpp"
#include "console/terminal/linux_console/guardian.hpp"

namespace console::linux_console {

class KeyboardGuard final : public ConsoleKeyboard {
 public:
  // The keyboard of the terminal on these descriptors, taken raw, when it
  // is a Linux virtual console that is the process's controlling terminal
  // and in a mode of its own (K_XLATE or K_UNICODE), and the kernel let
  // the mode be set; nothing, with nothing changed, in every other case.
  // The guardian is told what to give back, and must outlive the guard.
  static std::unique_ptr<KeyboardGuard> take(int inputFd, int outputFd,
                                             const Guardian& guardian);
  ~KeyboardGuard() override;
  KeyboardGuard(const KeyboardGuard&) = delete;
  KeyboardGuard& operator=(const KeyboardGuard&) = delete;

  // The mode and lock states found, back (for a stop, or the end).
  void giveBack();
  // The guardian gave them back while the program was stopped.
  void givenBackMeanwhile();
  // After a stop: the mode and lock states found anew, and raw again.
  // False, with the keyboard left as it is, when that cannot be.
  bool takeAgain();

  std::optional<KeyboardState> state() override;
  void showLocks(unsigned locks) override;
  bool switchTo(int console) override;
  bool shown() override;
  std::optional<Keymap> keymap() override;

 private:
  KeyboardGuard(int fd, int console, const Guardian& guardian);
  bool takeRaw();
  bool setRaw(int found);

  int fd_;
  int console_;
  const Guardian& guardian_;
  int mode_ = 0;       // as found
  int lockFlags_ = 0;  // as found: their defaults are kept
  bool raw_ = false;
  // Read as the keyboard was taken, before it was raw; handed out once.
  std::optional<Keymap> takenKeymap_;
};

}  // namespace console::linux_console
