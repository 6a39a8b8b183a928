#include "console/pixels/browser_shortcuts.hpp"

namespace console {

namespace {

// The character a shortcut's typing key is known by, lower case; 0 for a
// key that types nothing.
char shortcutCharacter(const BrowserKey& key) {
  char32_t c = key.character;
  if (c == 0) return 0;
  if (c >= 0x80) return usCharacterOf(key.code);
  if (c >= 'A' && c <= 'Z') c |= 0x20;
  return static_cast<char>(c);
}

bool isLetter(char c) {
  return c >= 'a' && c <= 'z';
}

}  // namespace

bool isBrowserShortcut(const BrowserKey& key) {
  const char typed = shortcutCharacter(key);
  for (const BrowserShortcut& shortcut : browserShortcuts) {
    unsigned held = key.modifiers;
    if (typed != 0) {
      if (shortcut.key.size() != 1 || shortcut.key[0] != typed) continue;
      // A symbol's Shift is in the symbol already: Ctrl and + is Ctrl,
      // Shift and = on a US keyboard, and Ctrl alone on the keypad.
      if (!isLetter(typed)) held &= ~unsigned{shiftModifier};
    } else if (shortcut.key != key.code) {
      continue;
    }
    if (held == shortcut.modifiers) return true;
  }
  return false;
}

}  // namespace console
