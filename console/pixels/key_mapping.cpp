#include "console/pixels/key_mapping.hpp"

#include "console/cp437.hpp"

namespace console {

namespace {

// 0 is "no code", 1-255 an ordinary character code, 0x100 + n the extended
// code 0,n.
using PcCode = int;
constexpr PcCode noCode = 0;
constexpr PcCode ext(int scanCode) {
  return 0x100 + scanCode;
}

// Keys that type no character, by the modifier that wins. Shift leaves the
// grey cursor block alone.
struct NamedKey {
  std::string_view code;
  PcCode plain, shifted, control, alted;
};
constexpr NamedKey namedKeys[] = {
    {"ArrowUp",     ext(72),  ext(72),  noCode,   noCode  },
    {"ArrowDown",   ext(80),  ext(80),  noCode,   noCode  },
    {"ArrowRight",  ext(77),  ext(77),  ext(116), noCode  },
    {"ArrowLeft",   ext(75),  ext(75),  ext(115), noCode  },
    {"Home",        ext(71),  ext(71),  ext(119), noCode  },
    {"End",         ext(79),  ext(79),  ext(117), noCode  },
    {"PageUp",      ext(73),  ext(73),  ext(132), noCode  },
    {"PageDown",    ext(81),  ext(81),  ext(118), noCode  },
    {"Insert",      ext(82),  ext(82),  noCode,   noCode  },
    {"Delete",      ext(83),  ext(83),  noCode,   noCode  },
    {"F1",          ext(59),  ext(84),  ext(94),  ext(104)},
    {"F2",          ext(60),  ext(85),  ext(95),  ext(105)},
    {"F3",          ext(61),  ext(86),  ext(96),  ext(106)},
    {"F4",          ext(62),  ext(87),  ext(97),  ext(107)},
    {"F5",          ext(63),  ext(88),  ext(98),  ext(108)},
    {"F6",          ext(64),  ext(89),  ext(99),  ext(109)},
    {"F7",          ext(65),  ext(90),  ext(100), ext(110)},
    {"F8",          ext(66),  ext(91),  ext(101), ext(111)},
    {"F9",          ext(67),  ext(92),  ext(102), ext(112)},
    {"F10",         ext(68),  ext(93),  ext(103), ext(113)},
    {"F11",         ext(133), ext(135), ext(137), ext(139)},
    {"F12",         ext(134), ext(136), ext(138), ext(140)},
    {"Tab",         '\t',     ext(15),  noCode,   noCode  },
    {"Enter",       '\r',     '\r',     '\n',     noCode  },
    {"NumpadEnter", '\r',     '\r',     '\n',     noCode  },
    {"Escape",      0x1B,     0x1B,     0x1B,     noCode  },
    {"Backspace",   '\b',     '\b',     0x7F,     noCode  },
    {"PrintScreen", noCode,   noCode,   ext(114), noCode  },
};

// The keypad with Num Lock off: its keys are the cursor block's. (Keypad 5
// is then a key a PC gives no code for.)
constexpr std::pair<std::string_view, std::string_view> keypadKeys[] = {
    {"Numpad0",       "Insert"    },
    {"Numpad1",       "End"       },
    {"Numpad2",       "ArrowDown" },
    {"Numpad3",       "PageDown"  },
    {"Numpad4",       "ArrowLeft" },
    {"Numpad6",       "ArrowRight"},
    {"Numpad7",       "Home"      },
    {"Numpad8",       "ArrowUp"   },
    {"Numpad9",       "PageUp"    },
    {"NumpadDecimal", "Delete"    },
};

// Keys that type a character, with what Ctrl and Alt make of them on a PC
// (US layout, as the PC's tables are): Ctrl+letter is the control code,
// Alt+letter the scan code of the key, Alt with the top row 120-131.
struct CharacterKey {
  std::string_view code;
  PcCode control, alted;
};
constexpr CharacterKey characterKeys[] = {
    {"KeyQ",         17,     ext(16) },
    {"KeyW",         23,     ext(17) },
    {"KeyE",         5,      ext(18) },
    {"KeyR",         18,     ext(19) },
    {"KeyT",         20,     ext(20) },
    {"KeyY",         25,     ext(21) },
    {"KeyU",         21,     ext(22) },
    {"KeyI",         9,      ext(23) },
    {"KeyO",         15,     ext(24) },
    {"KeyP",         16,     ext(25) },
    {"KeyA",         1,      ext(30) },
    {"KeyS",         19,     ext(31) },
    {"KeyD",         4,      ext(32) },
    {"KeyF",         6,      ext(33) },
    {"KeyG",         7,      ext(34) },
    {"KeyH",         8,      ext(35) },
    {"KeyJ",         10,     ext(36) },
    {"KeyK",         11,     ext(37) },
    {"KeyL",         12,     ext(38) },
    {"KeyZ",         26,     ext(44) },
    {"KeyX",         24,     ext(45) },
    {"KeyC",         3,      ext(46) },
    {"KeyV",         22,     ext(47) },
    {"KeyB",         2,      ext(48) },
    {"KeyN",         14,     ext(49) },
    {"KeyM",         13,     ext(50) },
    {"Digit1",       noCode, ext(120)},
    {"Digit2",       ext(3), ext(121)},
    {"Digit3",       noCode, ext(122)},
    {"Digit4",       noCode, ext(123)},
    {"Digit5",       noCode, ext(124)},
    {"Digit6",       30,     ext(125)},
    {"Digit7",       noCode, ext(126)},
    {"Digit8",       noCode, ext(127)},
    {"Digit9",       noCode, ext(128)},
    {"Digit0",       noCode, ext(129)},
    {"Minus",        31,     ext(130)},
    {"Equal",        noCode, ext(131)},
    {"BracketLeft",  27,     noCode  },
    {"BracketRight", 29,     noCode  },
    {"Backslash",    28,     noCode  },
    {"Space",        ' ',    ' '     },
};

template <typename Row, std::size_t N>
const Row* find(const Row (&table)[N], std::string_view code) {
  for (const Row& row : table) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

PcCode namedKeyCode(const NamedKey& k, unsigned modifiers) {
  return (modifiers & altModifier) != 0     ? k.alted
         : (modifiers & ctrlModifier) != 0  ? k.control
         : (modifiers & shiftModifier) != 0 ? k.shifted
                                            : k.plain;
}

PcCode pcCode(const BrowserKey& key) {
  unsigned modifiers = key.modifiers;
  if ((modifiers & metaModifier) != 0) return noCode;
  // AltGr types; the Ctrl and Alt that come with it are not held.
  if ((modifiers & altGraphModifier) != 0) {
    modifiers &= ~(unsigned{ctrlModifier} | altModifier);
  }
  std::string_view code = key.code;
  if (key.character == 0) {
    for (const auto& [keypad, cursorKey] : keypadKeys) {
      if (keypad == code) code = cursorKey;
    }
  }
  if (const NamedKey* named = find(namedKeys, code)) {
    return namedKeyCode(*named, modifiers);
  }
  if ((modifiers & (altModifier | ctrlModifier)) != 0) {
    const CharacterKey* k = find(characterKeys, code);
    if (k == nullptr) return noCode;
    return (modifiers & altModifier) != 0 ? k->alted : k->control;
  }
  if (key.character == 0) return noCode;
  const auto typed = unicodeToCp437(key.character);
  return typed ? PcCode{*typed} : noCode;
}

}  // namespace

std::string pcKeyOf(const BrowserKey& key) {
  const PcCode code = pcCode(key);
  if (code == noCode) return {};
  if (code < 0x100) return std::string(1, static_cast<char>(code));
  return {'\0', static_cast<char>(code - 0x100)};
}

}  // namespace console
