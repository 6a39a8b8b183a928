#pragma once
// A browser's key press -> the PC key code: the physical key
// (KeyboardEvent.code), what the keyboard layout typed with it
// (KeyboardEvent.key) and the modifiers held.

#include <string>
#include <string_view>

namespace console {

// The modifier bits, numbered as the DevTools protocol numbers them.
enum BrowserModifier : unsigned {
  altModifier = 1,
  ctrlModifier = 2,
  metaModifier = 4,
  shiftModifier = 8,
  // AltGr, which some systems report as Ctrl+Alt as well: the layout's
  // third level, typing a character.
  altGraphModifier = 16,
};

struct BrowserKey {
  std::string_view code;  // "KeyQ", "ArrowDown", "F10", "Numpad8", ...
  // The one character the layout typed with the key (Shift, Caps Lock and
  // the layout applied), or 0 when it typed none ("Enter", "Dead", ...).
  char32_t character = 0;
  unsigned modifiers = 0;
};

// As pollKey gives it: one character for an ordinary key, code 0 and the
// scan code for an extended one, or empty for a key the PC gives no code
// for (the page then leaves it to the browser).
//
// Keys that type a character give that character in code page 437, so
// every layout types what its keys say. Ctrl and Alt combinations go by
// the key's place on the keyboard, as the PC's own tables do: Alt+Q is
// 0,16 whatever letter the layout puts there. With several modifiers the
// PC's order decides: Alt, then Ctrl, then Shift. The Meta (Windows,
// Command) key belongs to the system: nothing with it held is taken.
std::string pcKeyOf(const BrowserKey& key);

// The character a typing key types unshifted on a US keyboard, by its
// KeyboardEvent.code ('q' for "KeyQ"), or 0 for a key that types none.
char usCharacterOf(std::string_view code);

}  // namespace console
