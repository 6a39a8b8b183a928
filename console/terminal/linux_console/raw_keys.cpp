/*
 * Feeds each raw byte to the decoder, queues the text of the codes it returns, and passes lock
 * changes and console switches on to the keyboard. A switch sets away_, which keeps askAgainIn
 * asking for checks until shownAgain clears it.
 */
#include "console/terminal/linux_console/raw_keys.hpp"

namespace console::linux_console {

RawKeys::RawKeys(ConsoleKeyboard& keyboard, KeyboardState state)
    : keyboard_(keyboard), decoder_(state) {
  // Without a keymap the decoder falls back to the US layout.
  decoder_.setKeymap(keyboard_.keymap());
}

void RawKeys::add(std::string_view bytes, Clock::time_point) {
  for (const char byte : bytes) {
    const ScanCodeResult result =
        decoder_.take(static_cast<std::uint8_t>(byte));
    // The accent goes first, since its dead key was pressed before this character.
    if (result.accent != keys::noCode) {
      keys_.push(keys::pcText(result.accent));
    }
    if (result.code != keys::noCode) keys_.push(keys::pcText(result.code));
    if (result.locksChanged) keyboard_.showLocks(decoder_.locks());
    // What follows in these bytes was typed here before the switch.
    if (result.console != 0 && keyboard_.switchTo(result.console)) {
      away_ = true;
    }
  }
}

std::optional<Clock::duration> RawKeys::askAgainIn(Clock::time_point) const {
  if (!away_) return std::nullopt;
  return awayCheck;
}

bool RawKeys::resync(bool) {
  const std::optional<KeyboardState> state = keyboard_.state();
  // No state means the keyboard is not raw; the decoder is left as it was.
  if (!state) return false;
  decoder_.resync(*state);
  // loadkeys may have run meanwhile.
  decoder_.setKeymap(keyboard_.keymap());
  return true;
}

bool RawKeys::shownAgain() {
  if (!away_ || !keyboard_.shown()) return false;
  away_ = false;
  return true;
}

}  // namespace console::linux_console
