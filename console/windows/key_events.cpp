// Scan code, control-key state and typed character -> PC key code. The
// keys whose PC codes do not follow from what they type (function, cursor
// and editing keys, Tab, Enter, Esc, Backspace) are found by scan code and
// looked up in the PC keyboard's table; Alt gives the scan code of the key
// it is pressed with; everything else is the character Windows typed, in
// the user's own layout.
#include "console/windows/key_events.hpp"

#include <utility>

#include "console/cp437.hpp"
#include "console/pc_keyboard.hpp"

namespace console {
namespace {

using namespace keys;

constexpr std::uint16_t altScanCode = 56;
// The keypad's / shares its scan code with the main /, as its * does with
// PrtSc; Windows marks the grey one of each pair.
constexpr std::uint16_t slashScanCode = 53;

// Ctrl with the keys of 2, 6 and - gives a control code on a PC where
// Windows types nothing.
constexpr std::pair<std::uint16_t, PcCode> controlKeys[] = {
    {3,  ext(3)},
    {7,  30    },
    {12, 31    },
};

unsigned modifiersOf(std::uint32_t state) {
  unsigned modifiers = 0;
  if ((state & (controlKey::leftAlt | controlKey::rightAlt)) != 0) {
    modifiers |= alt;
  }
  if ((state & (controlKey::leftCtrl | controlKey::rightCtrl)) != 0) {
    modifiers |= ctrl;
  }
  if ((state & controlKey::shift) != 0) modifiers |= shift;
  return modifiers;
}

// The keypad types digits when Windows says it typed one. Scan code 55 is
// PrtSc only as the grey key; on the keypad it is the *.
Key namedKeyAt(const ConsoleKeyEvent& event) {
  const ScanKey* k = scanKeyAt(event.scanCode);
  if (k == nullptr || (k->onKeypad && event.character != 0)) return Key::none;
  if (k->key == Key::printScreen &&
      (event.controlKeyState & controlKey::enhancedKey) == 0) {
    return Key::none;
  }
  return k->key;
}

// Alt with a key gives the PC's code for that key on a US keyboard,
// whatever the user's layout types there.
PcCode altCode(std::uint16_t scanCode) {
  const char character = usCharacterAt(scanCode);
  return character == 0 ? noCode : characterKeyCode(character, alt);
}

PcCode controlCode(std::uint16_t scanCode) {
  for (const auto& [key, code] : controlKeys) {
    if (key == scanCode) return code;
  }
  return noCode;
}

PcCode typedCode(char16_t character) {
  // Control codes (Ctrl+letter, Enter) pass as they are; beyond ASCII,
  // what code page 437 lacks is no key.
  if (character < 0x80) return character;
  const auto code = unicodeToCp437(character);
  return code ? PcCode{*code} : noCode;
}

// AltGr arrives as Ctrl+Alt with the character it typed (@ on a German
// keyboard); a PC types that character too.
bool isAltGr(const ConsoleKeyEvent& event, unsigned modifiers) {
  return (modifiers & (alt | ctrl)) == (alt | ctrl) &&
         event.character >= 0x20 && event.character != 0x7F;
}

// The keypad's * - + and /.
bool isKeypadSign(const ConsoleKeyEvent& event) {
  const bool grey = (event.controlKeyState & controlKey::enhancedKey) != 0;
  if (event.scanCode == slashScanCode) return grey;
  const char c = keypadCharacterAt(event.scanCode);
  return !grey && (c == '*' || c == '-' || c == '+');
}

PcCode pressCode(const ConsoleKeyEvent& event) {
  const unsigned modifiers = modifiersOf(event.controlKeyState);
  // With Ctrl or Alt they give codes a PC program is never handed, whatever
  // Windows types for them; the * is no PrtSc.
  if (isKeypadSign(event) && (modifiers & (ctrl | alt)) != 0) return noCode;
  if (const Key key = namedKeyAt(event); key != Key::none) {
    return namedKeyCode(key, modifiers);
  }
  if ((modifiers & alt) != 0 && !isAltGr(event, modifiers)) {
    return altCode(event.scanCode);
  }
  if (event.character != 0) return typedCode(event.character);
  if ((modifiers & ctrl) != 0) return controlCode(event.scanCode);
  return noCode;
}

}  // namespace

std::string pcKeyOf(const ConsoleKeyEvent& event) {
  PcCode code = noCode;
  if (event.keyDown) {
    code = pressCode(event);
  } else if (event.scanCode == altScanCode && event.character != 0) {
    // A character made with Alt and keypad digits arrives with the release
    // of Alt.
    code = typedCode(event.character);
  }
  return code == noCode ? std::string() : pcText(code);
}

}  // namespace console
