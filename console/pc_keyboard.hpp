#pragma once
// The PC keyboard as a program sees it: the code each named key gives with
// Shift, Ctrl or Alt, and the extended codes a PC program can be handed.
// Shared by the hosts that turn their world's keys into PC codes.

#include <cstdint>
#include <string>

namespace console::keys {

// A PC result: 0 is "no code", 1-255 an ordinary character code, and
// 0x100 + n the extended code 0,n.
using PcCode = int;
inline constexpr PcCode noCode = 0;
constexpr PcCode ext(int scanCode) {
  return 0x100 + scanCode;
}

enum Modifier : unsigned { shift = 1, alt = 2, ctrl = 4 };

enum class Key : std::uint8_t {
  none,
  character,
  up,
  down,
  right,
  left,
  home,
  end,
  pageUp,
  pageDown,
  insert,
  del,
  begin,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  tab,
  enter,
  escape,
  backspace,
  printScreen
};

// Keys a PC names by their position, by set-1 scan code. The keypad
// shares its scan codes with the grey cursor block (which a keyboard tells
// apart by an E0 prefix); with Num Lock on, the keypad types digits
// instead, and then the character counts, not the name.
struct ScanKey {
  int scanCode;
  Key key;
  bool onKeypad;
};
inline constexpr ScanKey scanKeys[] = {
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

// The entry for this scan code, or nullptr.
constexpr const ScanKey* scanKeyAt(int scanCode) {
  for (const ScanKey& k : scanKeys) {
    if (k.scanCode == scanCode) return &k;
  }
  return nullptr;
}

// The PC's code for each named key, by the modifier that wins: Alt, else
// Ctrl, else Shift. Shift leaves the grey cursor block alone.
struct NamedKey {
  Key key;
  PcCode plain, shifted, control, alted;
};
inline constexpr NamedKey namedKeys[] = {
    {Key::up,          ext(72),  ext(72),  noCode,   noCode  },
    {Key::down,        ext(80),  ext(80),  noCode,   noCode  },
    {Key::right,       ext(77),  ext(77),  ext(116), noCode  },
    {Key::left,        ext(75),  ext(75),  ext(115), noCode  },
    {Key::home,        ext(71),  ext(71),  ext(119), noCode  },
    {Key::end,         ext(79),  ext(79),  ext(117), noCode  },
    {Key::pageUp,      ext(73),  ext(73),  ext(132), noCode  },
    {Key::pageDown,    ext(81),  ext(81),  ext(118), noCode  },
    {Key::insert,      ext(82),  ext(82),  noCode,   noCode  },
    {Key::del,         ext(83),  ext(83),  noCode,   noCode  },
    {Key::begin,       noCode,   '5',      noCode,   noCode  },
    {Key::f1,          ext(59),  ext(84),  ext(94),  ext(104)},
    {Key::f2,          ext(60),  ext(85),  ext(95),  ext(105)},
    {Key::f3,          ext(61),  ext(86),  ext(96),  ext(106)},
    {Key::f4,          ext(62),  ext(87),  ext(97),  ext(107)},
    {Key::f5,          ext(63),  ext(88),  ext(98),  ext(108)},
    {Key::f6,          ext(64),  ext(89),  ext(99),  ext(109)},
    {Key::f7,          ext(65),  ext(90),  ext(100), ext(110)},
    {Key::f8,          ext(66),  ext(91),  ext(101), ext(111)},
    {Key::f9,          ext(67),  ext(92),  ext(102), ext(112)},
    {Key::f10,         ext(68),  ext(93),  ext(103), ext(113)},
    {Key::f11,         ext(133), ext(135), ext(137), ext(139)},
    {Key::f12,         ext(134), ext(136), ext(138), ext(140)},
    {Key::tab,         '\t',     ext(15),  noCode,   noCode  },
    {Key::enter,       '\r',     '\r',     '\n',     noCode  },
    {Key::escape,      0x1B,     0x1B,     0x1B,     noCode  },
    {Key::backspace,   '\b',     '\b',     0x7F,     noCode  },
    {Key::printScreen, noCode,   noCode,   ext(114), noCode  },
};

// The extended codes a PC program can be handed.
constexpr bool isDelivered(PcCode code) {
  constexpr int ranges[][2] = {
      {3,  3  },
      {15, 25 },
      {30, 38 },
      {44, 50 },
      {59, 68 },
      {71, 73 },
      {75, 75 },
      {77, 77 },
      {79, 140}
  };
  if (code < 0x100) return true;
  for (const auto& range : ranges) {
    if (code - 0x100 >= range[0] && code - 0x100 <= range[1]) return true;
  }
  return false;
}
static_assert([] {
  for (const NamedKey& k : namedKeys) {
    for (PcCode c : {k.plain, k.shifted, k.control, k.alted}) {
      if (!isDelivered(c)) return false;
    }
  }
  return true;
}());

// The code of a named key under these modifiers (noCode for
// Key::character and Key::none).
constexpr PcCode namedKeyCode(Key key, unsigned modifiers) {
  for (const NamedKey& k : namedKeys) {
    if (k.key != key) continue;
    return (modifiers & alt) != 0     ? k.alted
           : (modifiers & ctrl) != 0  ? k.control
           : (modifiers & shift) != 0 ? k.shifted
                                      : k.plain;
  }
  return noCode;
}

// The code of the key that types this character on a PC (US layout, as
// the PC's tables are) under these modifiers: Alt+letter the key's scan
// code, Alt with the top row 120-131, Ctrl+letter the control code, Ctrl
// with the few symbol keys that have one, Shift the shifted character; a
// character beyond ASCII only alone, in code page 437.
PcCode characterKeyCode(char32_t character, unsigned modifiers);

// The character the key at this set-1 scan code types unshifted on a US
// PC keyboard (the typing keys and the space bar), or 0 for none.
char usCharacterAt(int scanCode);
// The character the keypad's key at this scan code types with Num Lock on
// (its digits, point and signs), or 0 for none.
char keypadCharacterAt(int scanCode);

// A code as pollKey returns it: one character, or code 0 and the scan
// code. Not for noCode.
inline std::string pcText(PcCode code) {
  if (code < 0x100) return std::string(1, static_cast<char>(code));
  return {'\0', static_cast<char>(code - 0x100)};
}

}  // namespace console::keys
