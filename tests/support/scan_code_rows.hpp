/*
 * Tabulates key presses against the exact string expected for each, including presses that must
 * yield nothing. A row describes the press without any host's event format: a scan code, whether
 * it is the grey variant, the modifiers held and the Num Lock state. The expected string is built
 * by extended, two characters starting with NUL, or by ordinary, a single character, so a
 * comparison has to cover the full length and not stop at the NUL.
 */
#pragma once
// Keys whose PC code follows from the key's scan code, the modifier keys
// held and Num Lock alone: the same on every host that is handed scan
// codes (the Windows console's key events, the Linux console's raw
// keyboard). Each host's test turns a row into its own input.

#include <string>

#include "tests/support/pc_codes.hpp"

namespace console::testing {

// The modifier keys held, by side.
namespace held {
// Each key has a bit of its own, so a row can combine them with |, as in leftCtrl | leftShift,
// which is 5. Left and right stay apart because hosts report them apart, though the rows expect
// either side to act alike on the keys listed.
inline constexpr unsigned none = 0;
inline constexpr unsigned leftShift = 1;
inline constexpr unsigned rightShift = 2;
inline constexpr unsigned leftCtrl = 4;
inline constexpr unsigned rightCtrl = 8;
inline constexpr unsigned leftAlt = 16;
inline constexpr unsigned rightAlt = 32;
}  // namespace held

struct ScanCodeRow {
  const char* name;
  // The number alone does not identify a key: 80 is Down on both the cursor block and the keypad,
  // and 55 is PrtSc when grey.
  int scanCode;
  // Also set for keys that are no twin of a cursor key, such as PrtSc, Ctrl+Break and the Windows
  // key, since they carry the E0 prefix too.
  bool grey;  // the cursor block's twin of a keypad key (E0 in set 1)
  // A combination of the bits in the held namespace, not a count of keys.
  unsigned held;
  // Matters for the keypad, where Shift reverses it: with Num Lock on and Shift held, keypad Down
  // is still expected to be Down and not the digit 2.
  bool numLock;
  // Empty differs from a key whose code starts with NUL: Ctrl+2 is NUL and 3, two characters,
  // while Ctrl+1 is no key at all.
  std::string key;  // what pollKey returns for it; empty for nothing
};

// Unmodified F1 to F10 and the cursor keys give their own scan code as an extended key. For F1 to
// F10 a modifier adds a fixed step: Shift 25 (F2, 60 to 85), Ctrl 35 (F7, 65 to 100), Alt 45 (F1,
// 59 to 104). F11 and F12 lie outside that pattern, with F11 at 133. With Shift also held, the
// Ctrl or Alt code is expected, as Ctrl+Shift+F1 gives 94. Ctrl with a cursor key has codes that
// follow no single step: End goes from 79 to 117, but PgUp from 73 to 132.
inline const ScanCodeRow scanCodeRows[] = {
    {"Down",                             80, true,  held::none,                       false, extended(80) },
    {"keypad Down, Num Lock off",        80, false, held::none,                       false, extended(80) },
    {"keypad Down, Shift over Num Lock", 80, false, held::leftShift,                  true,
     extended(80)                                                                                         },
    {"Up",                               72, true,  held::none,                       false, extended(72) },
    {"Shift+Up",                         72, true,  held::leftShift,                  false, extended(72) },
    {"PgDn",                             81, true,  held::none,                       false, extended(81) },
    {"Home",                             71, true,  held::none,                       false, extended(71) },
    {"Insert",                           82, true,  held::none,                       false, extended(82) },
    {"Delete",                           83, true,  held::none,                       false, extended(83) },
    {"Ctrl+End",                         79, false, held::leftCtrl,                   false, extended(117)},
    {"Ctrl+End, right Ctrl",             79, true,  held::rightCtrl,                  false, extended(117)},
    {"Ctrl+PgUp",                        73, false, held::leftCtrl,                   false, extended(132)},
    {"Ctrl+Right",                       77, false, held::leftCtrl,                   false, extended(116)},
    {"F1",                               59, false, held::none,                       false, extended(59) },
    {"F10",                              68, false, held::none,                       false, extended(68) },
    {"Shift+F2",                         60, false, held::leftShift,                  false, extended(85) },
    {"Shift+F2, right Shift",            60, false, held::rightShift,                 false, extended(85) },
    {"Ctrl+F7",                          65, false, held::leftCtrl,                   false, extended(100)},
    {"Ctrl+F8",                          66, false, held::leftCtrl,                   false, extended(101)},
    {"Ctrl+Shift+F1: Ctrl wins",         59, false, held::leftCtrl | held::leftShift,
     false,                                                                                  extended(94) },
    {"Alt+F1",                           59, false, held::leftAlt,                    false, extended(104)},
    {"Alt+F9",                           67, false, held::leftAlt,                    false, extended(112)},
    {"Alt+F10, right Alt",               68, false, held::rightAlt,                   false, extended(113)},
    {"Alt+Shift+F1: Alt wins",           59, false, held::leftAlt | held::leftShift,
     false,                                                                                  extended(104)},
    {"F11",                              87, false, held::none,                       false, extended(133)},
    {"Shift+F12",                        88, false, held::leftShift,                  false, extended(136)},
    {"Alt+F12",                          88, false, held::leftAlt,                    false, extended(140)},
    {"Ctrl+2",                           3,  false, held::leftCtrl,                   false, extended(3)  },
    {"Ctrl+Shift+2",                     3,  false, held::leftCtrl | held::leftShift, false,
     extended(3)                                                                                          },
    {"Ctrl+6",                           7,  false, held::leftCtrl,                   false, ordinary(30) },
    {"Ctrl+-",                           12, false, held::leftCtrl,                   false, ordinary(31) },
    {"Ctrl+PrtSc",                       55, true,  held::leftCtrl,                   false, extended(114)},
 // Nothing: keys a PC program is never handed.
    {"keypad 5, Num Lock off",           76, false, held::none,                       false, ""           },
    {"PrtSc",                            55, true,  held::none,                       false, ""           },
    {"Ctrl+Up: code 141 is not handed",  72, false, held::leftCtrl,                   false, ""           },
    {"Alt+Down",                         80, true,  held::leftAlt,                    false, ""           },
    {"Ctrl+1",                           2,  false, held::leftCtrl,                   false, ""           },
    {"Ctrl+Break",                       70, true,  held::leftCtrl,                   false, ""           },
    {"Windows key",                      91, true,  held::none,                       false, ""           },
    {"Alt+keypad 1 while composing",     79, false, held::leftAlt,                    false, ""           },
};

}  // namespace console::testing
