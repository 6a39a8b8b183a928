#pragma once
// A Linux console's raw keyboard in memory: the kernel's state as set,
// and what was asked of it. It is console 1; every other one is in use.

#include <optional>
#include <vector>

#include "console/terminal/linux_console/console_keyboard.hpp"

namespace console::testing {

class FakeConsoleKeyboard final : public linux_console::ConsoleKeyboard {
 public:
  std::optional<linux_console::KeyboardState> state() override {
    return kernelState;
  }
  void showLocks(unsigned locks) override { shownLocks.push_back(locks); }
  bool switchTo(int console) override {
    switches.push_back(console);
    return console != 1;
  }
  bool shown() override { return isShown; }
  std::optional<linux_console::Keymap> keymap() override {
    ++keymapsRead;
    return kernelKeymap;
  }

  // Nothing once the keyboard is raw no more.
  std::optional<linux_console::KeyboardState> kernelState =
      linux_console::KeyboardState{};
  bool isShown = true;
  // None: the keymap cannot be read.
  std::optional<linux_console::Keymap> kernelKeymap;
  int keymapsRead = 0;
  std::vector<unsigned> shownLocks;
  std::vector<int> switches;
};

}  // namespace console::testing
