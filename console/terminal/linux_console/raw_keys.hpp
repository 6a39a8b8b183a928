#pragma once
// The keys of a Linux console whose keyboard is taken raw: the bytes it
// sends decoded as scan codes by the console's keymap, the LEDs kept to
// the lock states the decoder tracks, Ctrl+Alt+Fn switching consoles, and
// the decoder put in step with the kernel (its state and its keymap)
// whenever the keyboard may have been elsewhere.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/key_queue.hpp"
#include "console/terminal/input/key_source.hpp"
#include "console/terminal/linux_console/console_keyboard.hpp"
#include "console/terminal/linux_console/scan_code_decoder.hpp"

namespace console::linux_console {

class RawKeys final : public KeySource {
 public:
  // How often a console switched away from looks whether it is shown
  // again: the kernel says nothing when it comes back.
  static constexpr auto awayCheck = std::chrono::milliseconds(100);

  RawKeys(ConsoleKeyboard& keyboard, KeyboardState state);

  // Scan codes come whole, byte by byte: when they came does not matter.
  void add(std::string_view bytes, Clock::time_point arrived) override;
  std::string takeKey(Clock::time_point) override { return keys_.take(); }
  // While switched to another console, as often as awayCheck.
  std::optional<Clock::duration> askAgainIn(
      Clock::time_point now) const override;

  // After the keyboard may have been elsewhere (a stop, a switch of
  // consoles): the decoder takes the kernel's state and keymap. False
  // when the keyboard is raw no more, and keys come as bytes again.
  bool resync(bool afterStop) override;
  // True once, when this console is shown again after a switch.
  bool shownAgain() override;
  void keepFirst(std::string key) override { keys_.push(std::move(key)); }

 private:
  ConsoleKeyboard& keyboard_;
  ScanCodeDecoder decoder_;
  KeyQueue keys_;
  bool away_ = false;
};

}  // namespace console::linux_console
