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

// Keys a PC names by their position. The keypad shares its scan codes with
// the grey cursor block; with NumLock on it types digits instead, and then
// the character counts, not the name.
struct ScanKey {
  std::uint16_t scanCode;
  Key key;
  bool typesOnKeypad;
};
constexpr ScanKey scanKeys[] = {
    {1,  Key::escape,      false},
    {14, Key::backspace,   false},
    {15, Key::tab,         false},
    {28, Key::enter,       false},
    {59, Key::f1,          false},
    {60, Key::f2,          false},
    {61, Key::f3,          false},
    {62, Key::f4,          false},
    {63, Key::f5,          false},
    {64, Key::f6,          false},
    {65, Key::f7,          false},
    {66, Key::f8,          false},
    {67, Key::f9,          false},
    {68, Key::f10,         false},
    {87, Key::f11,         false},
    {88, Key::f12,         false},
    {55, Key::printScreen, true }, // keypad *
    {71, Key::home,        true },
    {72, Key::up,          true },
    {73, Key::pageUp,      true },
    {75, Key::left,        true },
    {76, Key::begin,       true },
    {77, Key::right,       true },
    {79, Key::end,         true },
    {80, Key::down,        true },
    {81, Key::pageDown,    true },
    {82, Key::insert,      true },
    {83, Key::del,         true },
};

// Ctrl with the keys of 2, 6 and - gives a control code on a PC where
// Windows types nothing.
constexpr std::pair<std::uint16_t, PcCode> controlKeys[] = {
    {3,  ext(3)},
    {7,  30    },
    {12, 31    },
};

// Alt with a letter gives that key's scan code, with the top row's 1-9, 0,
// - and = the codes 120-131; the space bar stays a space.
constexpr std::uint16_t letterRows[][2] = {
    {16, 25},
    {30, 38},
    {44, 50},
};
constexpr std::uint16_t topRowFirst = 2;
constexpr std::uint16_t topRowLast = 13;
constexpr std::uint16_t spaceBar = 57;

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

Key namedKeyAt(const ConsoleKeyEvent& event) {
  for (const ScanKey& k : scanKeys) {
    if (k.scanCode != event.scanCode) continue;
    return k.typesOnKeypad && event.character != 0 ? Key::none : k.key;
  }
  return Key::none;
}

PcCode altCode(std::uint16_t scanCode) {
  if (scanCode >= topRowFirst && scanCode <= topRowLast) {
    return ext(scanCode - topRowFirst + 120);
  }
  for (const auto& row : letterRows) {
    if (scanCode >= row[0] && scanCode <= row[1]) return ext(scanCode);
  }
  return scanCode == spaceBar ? PcCode{' '} : noCode;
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

PcCode pressCode(const ConsoleKeyEvent& event) {
  const unsigned modifiers = modifiersOf(event.controlKeyState);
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
