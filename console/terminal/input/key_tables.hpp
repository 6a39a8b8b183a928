#pragma once
// The key decoder's vocabulary: which key each terminal sequence names.
// Included only by key_decoder.cpp; a row per fact, so that adding a
// dialect is adding rows.

#include <string_view>
#include <utility>

#include "console/pc_keyboard.hpp"

namespace console::keys {

// A key as the terminal named it. A `shiftOnly` key gives nothing once Ctrl
// or Alt is added: rxvt's F13-F20 (which stand for Shift+F3-F10) and the
// control bytes that have no Alt form on a PC.
struct KeyEvent {
  Key key = Key::none;
  char32_t character = 0;  // for Key::character
  unsigned modifiers = 0;
  bool shiftOnly = false;
};

constexpr KeyEvent named(Key key) {
  return {key, 0, 0, false};
}
constexpr KeyEvent shifted(Key key) {
  return {key, 0, shift, false};
}
constexpr KeyEvent controlled(Key key) {
  return {key, 0, ctrl, false};
}
constexpr KeyEvent shiftedFunctionKey(Key key) {
  return {key, 0, shift, true};
}
constexpr KeyEvent typed(char32_t c, unsigned modifiers = 0) {
  return {Key::character, c, modifiers, false};
}

// ---------------------------------------------------------- terminal side

// Control bytes that are not simply Ctrl+letter. NUL and FS-US come from
// Ctrl with a symbol key; after an ESC (Alt) they mean nothing on a PC.
inline constexpr std::pair<unsigned char, KeyEvent> controlBytes[] = {
    {0x00, {Key::character, '@', ctrl, true} }, // Ctrl+2, Ctrl+@, Ctrl+Space
    {0x08, named(Key::backspace)             }, // Ctrl+H, often Ctrl+Backspace
    {0x09, named(Key::tab)                   },
    {0x0D, named(Key::enter)                 },
    {0x1B, named(Key::escape)                },
    {0x1C, {Key::character, '\\', ctrl, true}},
    {0x1D, {Key::character, ']', ctrl, true} },
    {0x1E, {Key::character, '^', ctrl, true} },
    {0x1F, {Key::character, '_', ctrl, true} },
};

// The key a final byte names after CSI (`CSI X`, `CSI m X`, `CSI 1;m X`)
// and after SS3 (application cursor keys, F1-F4). rxvt sends Shift+arrows
// as CSI a-d and Ctrl+arrows as SS3 a-d; the Linux console's keypad 5 is
// CSI G.
struct LetterKey {
  char final;
  KeyEvent afterCsi, afterSs3;
};
inline constexpr LetterKey letterKeys[] = {
    {'A', named(Key::up),      named(Key::up)        },
    {'B', named(Key::down),    named(Key::down)      },
    {'C', named(Key::right),   named(Key::right)     },
    {'D', named(Key::left),    named(Key::left)      },
    {'H', named(Key::home),    named(Key::home)      },
    {'F', named(Key::end),     named(Key::end)       },
    {'E', named(Key::begin),   named(Key::begin)     },
    {'G', named(Key::begin),   {}                    },
    {'P', named(Key::f1),      named(Key::f1)        },
    {'Q', named(Key::f2),      named(Key::f2)        },
    {'R', named(Key::f3),      named(Key::f3)        },
    {'S', named(Key::f4),      named(Key::f4)        },
    {'Z', shifted(Key::tab),   {}                    },
    {'M', {},                  named(Key::enter)     },
    {'I', {},                  named(Key::tab)       },
    {'a', shifted(Key::up),    controlled(Key::up)   },
    {'b', shifted(Key::down),  controlled(Key::down) },
    {'c', shifted(Key::right), controlled(Key::right)},
    {'d', shifted(Key::left),  controlled(Key::left) },
};
// The application keypad types what is printed on its keys: SS3 j is `*`,
// ..., SS3 p-y are the digits, SS3 SP is the space bar.
inline constexpr std::string_view keypadFinals = "jklmnoXpqrstuvwxy ";
inline constexpr std::string_view keypadCharacters = "*+,-./=0123456789 ";

// `CSI n ~` (and rxvt's `CSI n $`, `^`, `@`) by n. VT220 and xterm number
// the editing keys 1-6; rxvt adds 7 and 8 for Home and End. rxvt and the
// Linux console send Shift+F3-F10 as "F13-F20", 25-34 (also VT220 Help and
// Do, xterm's Menu at 29); their Shift+F1 and Shift+F2 share 23 and 24 with
// F11 and F12, which win. 42 and 43 are xterm's VT220 keyboard Ctrl+F11
// and Ctrl+F12; 57427 is kitty's keypad Begin.
inline constexpr std::pair<int, KeyEvent> tildeKeys[] = {
    {1,     named(Key::home)            },
    {2,     named(Key::insert)          },
    {3,     named(Key::del)             },
    {4,     named(Key::end)             },
    {5,     named(Key::pageUp)          },
    {6,     named(Key::pageDown)        },
    {7,     named(Key::home)            },
    {8,     named(Key::end)             },
    {11,    named(Key::f1)              },
    {12,    named(Key::f2)              },
    {13,    named(Key::f3)              },
    {14,    named(Key::f4)              },
    {15,    named(Key::f5)              },
    {17,    named(Key::f6)              },
    {18,    named(Key::f7)              },
    {19,    named(Key::f8)              },
    {20,    named(Key::f9)              },
    {21,    named(Key::f10)             },
    {23,    named(Key::f11)             },
    {24,    named(Key::f12)             },
    {25,    shiftedFunctionKey(Key::f3) },
    {26,    shiftedFunctionKey(Key::f4) },
    {28,    shiftedFunctionKey(Key::f5) },
    {29,    shiftedFunctionKey(Key::f6) },
    {31,    shiftedFunctionKey(Key::f7) },
    {32,    shiftedFunctionKey(Key::f8) },
    {33,    shiftedFunctionKey(Key::f9) },
    {34,    shiftedFunctionKey(Key::f10)},
    {42,    controlled(Key::f11)        },
    {43,    controlled(Key::f12)        },
    {57427, named(Key::begin)           },
};

// st's editing keys while the keypad is in numeric mode: whole sequences
// outside the `CSI n ~` family. (Its Ctrl+Delete, `CSI M`, is also the
// start of a mouse report, and is read as one.)
struct ExactCsi {
  std::string_view parameters;
  char final;
  KeyEvent event;
};
inline constexpr ExactCsi exactCsi[] = {
    {"4", 'h', named(Key::insert)  },
    {"4", 'l', shifted(Key::insert)},
    {"2", 'K', shifted(Key::del)   },
    {"",  'J', controlled(Key::end)},
    {"",  'K', shifted(Key::end)   },
    {"2", 'J', shifted(Key::home)  },
};

// Code points in kitty's `CSI k;m u` and xterm's `CSI 27;m;k ~` that name
// keys rather than characters. kitty reports keypad keys apart.
inline constexpr std::pair<int, KeyEvent> codePointKeys[] = {
    {9,     named(Key::tab)        },
    {13,    named(Key::enter)      },
    {27,    named(Key::escape)     },
    {127,   named(Key::backspace)  },
    {57361, named(Key::printScreen)},
    {57414, named(Key::enter)      },
    {57417, named(Key::left)       },
    {57418, named(Key::right)      },
    {57419, named(Key::up)         },
    {57420, named(Key::down)       },
    {57421, named(Key::pageUp)     },
    {57422, named(Key::pageDown)   },
    {57423, named(Key::home)       },
    {57424, named(Key::end)        },
    {57425, named(Key::insert)     },
    {57426, named(Key::del)        },
    {57427, named(Key::begin)      },
};
// kitty's keypad keys that type a character, KP_0 (57399) to KP_SEPARATOR
// (57416); KP_ENTER, in the middle, is in the table above.
inline constexpr int kittyKeypadFirst = 57399;
inline constexpr std::string_view kittyKeypad = "0123456789./*-+\r=,";

}  // namespace console::keys
