#pragma once
// The Linux console's keyboard in raw mode: set-1 make and break codes,
// with their E0 and E1 prefixes, into the codes a PC gives for them. Pure:
// fed the bytes one by one, it keeps which modifiers are down and the lock
// states, as the PC's own keyboard code does.

#include <cstdint>
#include <optional>

#include "console/pc_keyboard.hpp"
#include "console/terminal/linux_console/keymap.hpp"

namespace console::linux_console {

// The lock states, as the console's lock flags and LEDs hold them.
namespace lock {
inline constexpr unsigned scroll = 1;  // LED_SCR
inline constexpr unsigned num = 2;     // LED_NUM
inline constexpr unsigned caps = 4;    // LED_CAP
}  // namespace lock

// What the kernel knows of the keyboard at a moment: the lock states, and
// which kinds of modifier are down (keys::shift, ctrl, alt), whichever side.
struct KeyboardState {
  unsigned locks = 0;
  unsigned modifiers = 0;
  friend bool operator==(const KeyboardState&, const KeyboardState&) = default;
};

// What one byte made.
struct ScanCodeResult {
  keys::PcCode code = keys::noCode;  // a key for the program
  int console = 0;                   // Ctrl+Alt+Fn: switch to console n
  bool locksChanged = false;         // Caps, Num or Scroll Lock toggled
  // A dead key's accent that combined with nothing: a key before `code`.
  keys::PcCode accent = keys::noCode;
  friend bool operator==(const ScanCodeResult&,
                         const ScanCodeResult&) = default;
};

class ScanCodeDecoder {
 public:
  explicit ScanCodeDecoder(KeyboardState state = {}) { resync(state); }

  ScanCodeResult take(std::uint8_t byte);
  unsigned locks() const { return locks_; }

  // The typing keys type what the console's keymap says, and Ctrl+Alt
  // switches consoles where it says so; without one, as on a US keyboard.
  void setKeymap(std::optional<Keymap> keymap);

  // In step with the kernel again after bytes were missed (the keyboard
  // was elsewhere: another console, or given back during a stop): the
  // modifiers down now count until either of their keys is released, and
  // nothing half read is kept.
  void resync(KeyboardState state);

 private:
  // Both sides of each modifier, and those known down from a resync
  // without a side.
  struct Modifier {
    bool left = false;
    bool right = false;
    bool unsided = false;
    bool down() const { return left || right || unsided; }
  };

  ScanCodeResult make(int scanCode, bool extended);
  bool release(int scanCode, bool extended);
  int consoleOf(int scanCode) const;
  ScanCodeResult typed(int scanCode);
  keys::PcCode keypadCode(const keys::ScanKey* named, int scanCode) const;
  keys::PcCode keyCode(int scanCode, bool extended) const;
  unsigned modifiers() const;
  unsigned keymapModifiers() const;

  Modifier shift_, ctrl_, alt_;
  unsigned locks_ = 0;
  unsigned locksHeld_ = 0;  // a held lock key repeats without toggling
  bool extended_ = false;   // E0 came
  int pauseBytes_ = 0;      // bytes of an E1 sequence still to drop
  // Alt and keypad digits: the code typed so far, shown on Alt's release.
  int composed_ = -1;
  std::optional<KeymapTyping> keymap_;
};

}  // namespace console::linux_console
