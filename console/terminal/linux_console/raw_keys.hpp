#pragma once
// The keys of a Linux console whose keyboard is taken raw: the bytes it
// sends decoded as scan codes, the LEDs kept to the lock states the
// decoder tracks, Ctrl+Alt+Fn switching consoles, and the decoder put in
// step with the kernel whenever the keyboard may have been elsewhere.

#include <chrono>
#include <string>
#include <string_view>

#include "console/key_queue.hpp"
#include "console/terminal/linux_console/console_keyboard.hpp"
#include "console/terminal/linux_console/scan_code_decoder.hpp"

namespace console::linux_console {

class RawKeys {
 public:
  // How often a console switched away from looks whether it is shown
  // again: the kernel says nothing when it comes back.
  static constexpr auto awayCheck = std::chrono::milliseconds(100);

  RawKeys(ConsoleKeyboard& keyboard, KeyboardState state);

  void take(std::string_view bytes);
  // The oldest key, or empty.
  std::string takeKey() { return keys_.take(); }

  // After the keyboard may have been elsewhere (a stop, a switch of
  // consoles): the decoder takes the kernel's state. False when the
  // keyboard is raw no more, and keys come as bytes again.
  bool resync();

  // Switched to another console and not known to be back.
  bool away() const { return away_; }
  // True once, when this console is shown again after a switch.
  bool cameBack();

 private:
  ConsoleKeyboard& keyboard_;
  ScanCodeDecoder decoder_;
  KeyQueue keys_;
  bool away_ = false;
};

}  // namespace console::linux_console
