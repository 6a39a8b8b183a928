/*
 * Builds small in-memory keymaps for French, German, Dvorak and Unicode layouts. The encoding
 * functions turn a character, accent or console number into the kernel's 16-bit entry, and
 * keymapOf stores each entry under its modifier table and keycode. The accent list has to be
 * defined before the keymaps, because each of them copies it while it is being initialized.
 */
#pragma once
// Parts of real keymaps, as the kernel hands them out entry by entry, for
// the tests of what the Linux console's typing keys type.

#include <initializer_list>
#include <utility>
#include <vector>

#include "console/terminal/linux_console/keymap.hpp"

namespace console::testing::keymaps {

using linux_console::Accent;
using linux_console::Keymap;
using namespace linux_console::table;

// Entries as KDGKBENT reports them.
constexpr std::uint16_t latin(unsigned character) {
  // The high byte of an entry is its type and the low byte its value. Type 0 is a plain character,
  // so the entry equals the character and Caps Lock leaves it alone. A character above 0xFF would
  // run into the type.
  return static_cast<std::uint16_t>(character);
}
constexpr std::uint16_t letter(unsigned character) {
  // Type 0x0B marks a character that Caps Lock affects: letter('a') is 0x0B61.
  return static_cast<std::uint16_t>(0x0B00 | character);
}
constexpr std::uint16_t dead(unsigned which) {  // 0 grave, 1 acute, 2 ^, ...
  // The value is the accent's number, not its character: dead(2) is 0x0402, and typing e after it
  // looks up the pair ^ and e in the accent table, which gives 0xEA.
  return static_cast<std::uint16_t>(0x0400 | which);
}
constexpr std::uint16_t unicode(char32_t character) {
  // The XOR moves characters away from the typed entries: 0xE9 becomes 0xF0E9 and 0x20AC becomes
  // 0xD0AC. Applying it again gives the character back. The entry has sixteen bits, so the
  // character must not exceed 0xFFFF.
  return static_cast<std::uint16_t>(0xF000 ^ character);
}
constexpr std::uint16_t consoleKey(unsigned number) {
  // Consoles count from 1 but are stored from 0, so console 2 is 0x0501, and number must be at
  // least 1.
  return static_cast<std::uint16_t>(0x0500 | (number - 1));
}
// Modifier keys are entries too: the keymaps that use the altGr table also bind this to the right
// Alt key.
inline constexpr std::uint16_t altGrKey = 0x0701;
inline constexpr std::uint16_t composeKey = 0x020E;

struct Entry {
  // The modifier bits held, combined: 0 for none, ctrl | alt for both together.
  unsigned table;
  int keycode;
  std::uint16_t value;
};

inline Keymap keymapOf(std::initializer_list<Entry> entries,
                       std::vector<Accent> accents) {
  Keymap keymap;
  for (const Entry& e : entries) {
    // Places not listed keep what a new Keymap holds, and a place listed twice takes the later
    // value. Table and keycode must lie within the keymap's tables.
    keymap.tables[e.table][static_cast<std::size_t>(e.keycode)] = e.value;
  }
  keymap.accents = std::move(accents);
  return keymap;
}

// Part of the kernel's own accent table.
inline const std::vector<Accent> accents = {
    {'^',  'e', 0xEA},
    {'^',  'a', 0xE2},
    {'^',  'A', 0xC2},
    {'"',  'e', 0xEB},
    {'\'', 'e', 0xE9},
    {'a',  'e', 0xE6},
};

// Keycodes, by the key's place on a US keyboard.
enum : int {
  // A digit from 1 to 9 has the keycode one above it: 2 is 3 and 7 is 8.
  us2 = 3,
  us3 = 4,
  us7 = 8,
  usMinus = 12,
  usEquals = 13,
  usQ = 16,
  usE = 18,
  usT = 20,
  usY = 21,
  usLeftBracket = 26,
  usRightBracket = 27,
  usA = 30,
  usD = 32,
  usH = 35,
  usSemicolon = 39,
  usApostrophe = 40,
  usGrave = 41,
  usZ = 44,
  usX = 45,
  usM = 50,
  usDot = 52,
  space = 57,
  // The extra key of ISO keyboards between left Shift and the US Z, which a US keyboard lacks.
  besideShift = 86,
  f1 = 59,
  f2 = 60,
  rightAlt = 100,
};

// Entries of Debian's fr-latin1, de-latin1 and dvorak as loadkeys leaves
// them, and of a Unicode keymap.
inline const Keymap azerty = keymapOf(
    {
        {0,          usQ,            letter('a')  },
        {shift,      usQ,            letter('A')  },
        {altGr,      usQ,            letter('a')  },
        {ctrl,       usQ,            latin(0x01)  },
        {0,          usA,            letter('q')  },
        {shift,      usA,            letter('Q')  },
        {0,          usE,            letter('e')  },
        {altGr,      usE,            letter('e')  },
        {0,          usSemicolon,    letter('m')  },
        {0,          usM,            latin(',')   },
        {shift,      usM,            latin('?')   },
        {0,          us2,            latin(0xE9)  }, // é
        {shift,      us2,            latin('2')   },
        {altGr,      us2,            dead(3)      }, // ~
        {ctrl,       us2,            latin(0x00)  },
        {0,          us3,            latin('"')   },
        {shift,      us3,            latin('3')   },
        {altGr,      us3,            latin('#')   },
        {0,          usMinus,        latin(')')   },
        {0,          usLeftBracket,  dead(2)      }, // ^
        {shift,      usLeftBracket,  dead(4)      }, // ¨
        {ctrl,       usLeftBracket,  latin(0x1B)  },
        {0,          usRightBracket, latin('$')   },
        {altGr,      usRightBracket, latin(0xA4)  }, // ¤
        {0,          usApostrophe,   latin(0xF9)  }, // ù
        {0,          besideShift,    latin('<')   },
        {0,          space,          latin(' ')   },
        {0,          rightAlt,       altGrKey     },
        {ctrl | alt, f1,             consoleKey(1)},
        {ctrl | alt, f2,             consoleKey(2)},
        {ctrl,       usDot,          composeKey   },
},
    accents);

// Y and Z trade places: keycode 21 types z and 44 types y. The umlaut is a letter with its own
// shifted capital, while ß is a plain latin entry, so Caps Lock applies to the first and not to
// the second.
inline const Keymap qwertz = keymapOf(
    {
        {0,     usQ,           letter('q') },
        {altGr, usQ,           latin('@')  },
        {0,     usE,           letter('e') },
        {0,     usY,           letter('z') },
        {0,     usZ,           letter('y') },
        {shift, usZ,           letter('Y') },
        {0,     usLeftBracket, letter(0xFC)}, // ü
        {shift, usLeftBracket, letter(0xDC)}, // Ü
        {0,     usMinus,       latin(0xDF) }, // ß
        {0,     usEquals,      dead(1)     }, // ´
        {0,     usGrave,       dead(2)     }, // ^
        {0,     usA,           letter('a') },
        {0,     space,         latin(' ')  },
        {0,     rightAlt,      altGrKey    },
},
    accents);

// Ctrl follows the character and not the key's place: keycode 35 types d, and with Ctrl gives
// 0x04, the low five bits of d (0x64). In the same way keycode 16 types an apostrophe (0x27) and
// gives 0x07.
inline const Keymap dvorak = keymapOf(
    {
        {0,     usQ, latin('\'')},
        {shift, usQ, latin('"') },
        {ctrl,  usQ, latin(0x07)},
        {0,     usD, letter('e')},
        {0,     usH, letter('d')},
        {0,     usX, letter('q')},
        {0,     usT, letter('y')},
        {ctrl,  usH, latin(0x04)},
},
    accents);

// As a UTF-8 console's keymap has it: characters beyond ASCII as Unicode.
inline const Keymap unicodeKeymap = keymapOf(
    {
        {0,     us2,      unicode(0xE9)  }, // é
        {shift, us2,      unicode(0xC9)  }, // É
        {altGr, usE,      unicode(0x20AC)}, // €
        {0,     usE,      letter('e')    },
        {0,     us7,      unicode(0x3B1) }, // α
        {ctrl,  us7,      latin(0x1F)    },
        {0,     rightAlt, altGrKey       },
},
    accents);

}  // namespace console::testing::keymaps
