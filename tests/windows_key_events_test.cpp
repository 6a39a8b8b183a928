/*
 * Feeds Windows console key events to pcKeyOf and compares the key text it returns. Three tables
 * pair literal events with their expected text: typed characters, extended codes, and events that
 * give no key. expectKeys walks such a table for three of the tests. The fourth test takes the
 * scan code rows shared with other hosts and turns each into an event with eventOf before the same
 * comparison.
 */
#include <string>

#include <gtest/gtest.h>

#include "console/windows/key_events.hpp"
#include "tests/support/pc_codes.hpp"
#include "tests/support/scan_code_rows.hpp"

namespace console {
namespace {

using testing::extended;
using testing::ordinary;
// Stands for the empty text that means no key. The tables copy it into their rows, so it stays
// defined above them.
const std::string noKey;

using namespace controlKey;
// A state word with no modifier, no lock and no enhanced flag.
constexpr std::uint32_t none = 0;
// Since this includes the Ctrl bit, the state alone does not say whether a character was meant.
// The rows that use it carry a character and expect that character: q's key with '@' gives "@".
// The Ctrl+Alt rows carry character 0 and expect an extended code instead, 16 for q.
constexpr std::uint32_t altGr = rightAlt | leftCtrl;  // as Windows reports it

// The character is one UTF-16 unit, 0 when the key typed nothing; the leading true marks the key
// as going down.
ConsoleKeyEvent press(std::uint16_t scanCode, char16_t character,
                      std::uint32_t state) {
  return {true, scanCode, character, state};
}
// Differs from press only in the down flag. A release is not always silent: that of Alt (scan code
// 56) carries the character composed on the keypad digits, and the row with U+00E9 expects "\x82",
// while the same release with character 0 expects nothing.
ConsoleKeyEvent release(std::uint16_t scanCode, char16_t character,
                        std::uint32_t state) {
  return {false, scanCode, character, state};
}

// One table row. The rows are plain aggregates, so the order of the fields is the order of the
// values in the tables.
struct KeyCase {
  // Used only in the failure trace; it has no effect on the comparison.
  const char* name;
  ConsoleKeyEvent event;
  std::string key;  // what pollKey returns for it; noKey for nothing
};

// Typed keys: the character Windows typed, in code page 437.
const KeyCase typedKeys[] = {
    {"q",                                   press(16,   u'q',      none),           "q"          },
    {"Shift+q",                             press(16,   u'Q',      shift),          "Q"          },
    {"q with Caps Lock and Num Lock",       press(16,   u'Q',      0x80 | numLock), "Q"          },
    {"Ctrl+C is a key",                     press(46,   0x03,      leftCtrl),       ordinary(3)  },
    {"Ctrl+A, right Ctrl",                  press(30,   0x01,      rightCtrl),      ordinary(1)  },
    {"Ctrl+[",                              press(26,   0x1b,      leftCtrl),       ordinary(27) },
    {"Enter",                               press(28,   u'\r',     none),           "\r"         },
    {"keypad Enter",                        press(28,   u'\r',     enhancedKey),    "\r"         },
    {"Ctrl+Enter",                          press(28,   u'\n',     leftCtrl),       "\n"         },
    {"Tab",                                 press(15,   u'\t',     none),           "\t"         },
    {"Backspace",                           press(14,   u'\b',     none),           "\b"         },
    {"Ctrl+Backspace",                      press(14,   0x7f,      leftCtrl),       ordinary(127)},
    {"Esc",                                 press(1,    0x1b,      none),           ordinary(27) },
    {"Esc with no character (wine)",        press(1,    0,         none),           ordinary(27) },
    {"Space",                               press(57,   u' ',      none),           " "          },
    {"keypad 8, Num Lock on",               press(72,   u'8',      numLock),        "8"          },
    {"keypad .",                            press(83,   u'.',      numLock),        "."          },
    {"keypad *",                            press(55,   u'*',      none),           "*"          },
    {"keypad /",                            press(53,   u'/',      enhancedKey),    "/"          },
    {"e acute, no scan code (wine)",        press(0,    u'\u00e9', none),           "\x82"       },
    {"double horizontal line",              press(0,    u'\u2550', none),           "\xcd"       },
    {"AltGr+q typing @",                    press(16,   u'@',      altGr),          "@"          },
    {"AltGr+e typing e acute",              press(18,   u'\u00e9', altGr),          "\x82"       },
    {"Alt+keypad digits, on Alt's release", release(56, u'\u00e9', none),
     "\x82"                                                                                      },
};

// Extended keys beyond the rows every scan code host shares: the PC's
// code for the key at that scan code under the modifier that wins (Alt,
// then Ctrl, then Shift).
const KeyCase extendedKeys[] = {
    {"Ctrl+Alt+F1: Alt wins",          press(59, 0,     leftAlt | leftCtrl),     extended(104)},
    {"Shift+Tab",                      press(15, u'\t', shift),                  extended(15) },
    {"Alt+q",                          press(16, u'q',  leftAlt),                extended(16) },
    {"Alt+Shift+q",                    press(16, u'Q',  leftAlt | shift),        extended(16) },
    {"Ctrl+Alt+q, no AltGr character", press(16, 0,     leftAlt | leftCtrl),
     extended(16)                                                                             },
    {"Alt+a",                          press(30, u'a',  leftAlt),                extended(30) },
    {"Alt+m",                          press(50, u'm',  leftAlt),                extended(50) },
    {"Alt+1",                          press(2,  u'1',  leftAlt),                extended(120)},
    {"Alt+=",                          press(13, u'=',  leftAlt),                extended(131)},
    {"Alt+Space",                      press(57, u' ',  leftAlt),                " "          },
    {"Ctrl+PrtSc, a grey key",         press(55, 0,     leftCtrl | enhancedKey),
     extended(114)                                                                            },
};

// Nothing: releases, modifiers alone, keys a PC program is never handed.
const KeyCase noKeys[] = {
    {"release of q",                     release(16, u'q',      none),                    noKey},
    {"release of Down",                  release(80, 0,         enhancedKey),             noKey},
    {"release of Alt after Alt+q",       release(56, 0,         none),                    noKey},
    {"Shift alone",                      press(42,   0,         shift),                   noKey},
    {"right Shift alone",                press(54,   0,         shift),                   noKey},
    {"Ctrl alone",                       press(29,   0,         leftCtrl),                noKey},
    {"right Ctrl alone",                 press(29,   0,         rightCtrl | enhancedKey), noKey},
    {"Alt alone",                        press(56,   0,         leftAlt),                 noKey},
    {"Shift pressed while Alt is down",  press(42,   0,         leftAlt | shift),         noKey},
    {"Caps Lock",                        press(58,   0,         none),                    noKey},
    {"Num Lock",                         press(69,   0,         enhancedKey),             noKey},
    {"an unknown key (wine)",            press(0,    0,         none),                    noKey},
    {"Alt+Enter",                        press(28,   u'\r',     leftAlt),                 noKey},
    {"Alt+Esc",                          press(1,    0x1b,      leftAlt),                 noKey},
    {"Ctrl+Tab",                         press(15,   u'\t',     leftCtrl),                noKey},
    {"Ctrl+keypad *, PrtSc's scan code", press(55,   0,         leftCtrl),                noKey},
    {"Ctrl+keypad *, typing it",         press(55,   u'*',      leftCtrl),                noKey},
    {"Alt+keypad *",                     press(55,   0,         leftAlt),                 noKey},
    {"Ctrl+keypad -",                    press(74,   u'-',      leftCtrl),                noKey},
    {"Ctrl+keypad +",                    press(78,   u'+',      leftCtrl),                noKey},
    {"Ctrl+keypad /",                    press(53,   u'/',      leftCtrl | enhancedKey),  noKey},
    {"Ctrl+/ on the main keys",          press(53,   0,         leftCtrl),                noKey},
    {"Alt+[: code 26 is not handed",     press(26,   u'[',      leftAlt),                 noKey},
    {"Alt with a character of no key",   press(0,    u'\u00e9', leftAlt),                 noKey},
    {"euro sign, not in code page 437",  press(0,    u'\u20ac', none),                    noKey},
    {"smiley glyph of code 1 typed",     press(0,    u'\u263a', none),                    noKey},
    {"half of a surrogate pair",         press(0,    0xd83d,    none),                    noKey},
};

// Takes a half-open range: last is one past the final row and is never read.
void expectKeys(const KeyCase* first, const KeyCase* last) {
  for (const KeyCase* c = first; c != last; ++c) {
    // The trace lasts for one pass of the loop, so a failure names its own row. Without it,
    // failures from different rows would all point at the same line.
    SCOPED_TRACE(c->name);
    // EXPECT and not ASSERT, so a wrong row does not hide the ones after it.
    EXPECT_EQ(pcKeyOf(c->event), c->key);
  }
}

// In these rows the character decides, not the scan code: U+2550 with scan code 0 gives byte 0xCD,
// and lock bits in the state leave a typed Q as it is. Esc is the exception, since scan code 1
// with character 0 still gives 27.
TEST(WindowsKeyEvents, TypedKeysGiveTheirCodePage437Character) {
  expectKeys(std::begin(typedKeys), std::end(typedKeys));
}

// For the letters the code equals the scan code (Alt+q: 16 and 16), while the top row lies 118
// higher: Alt+1 goes from 2 to 120, Alt+= from 13 to 131. Alt+Space sits in this table but expects
// an ordinary blank.
TEST(WindowsKeyEvents, ExtendedKeysGiveThePcCodeOfTheirScanCode) {
  expectKeys(std::begin(extendedKeys), std::end(extendedKeys));
}

// A shared row as Windows reports it: no character, the modifiers by side
// (Shift without one), the grey keys marked enhanced.
ConsoleKeyEvent eventOf(const testing::ScanCodeRow& row) {
  namespace held = testing::held;
  // The enhanced flag separates keys that share a scan code: with Ctrl held, scan code 55 gives
  // extended code 114 when it is set and no key when it is not.
  std::uint32_t state = row.grey ? enhancedKey : none;
  // Either side, or both, sets the one shift flag. The inner parentheses are needed because !=
  // binds tighter than &.
  if ((row.held & (held::leftShift | held::rightShift)) != 0) state |= shift;
  // The two sets of bits have like-named members: held:: reads the row's, the bare name is the
  // controlKey flag that goes into state.
  if ((row.held & held::leftCtrl) != 0) state |= leftCtrl;
  if ((row.held & held::rightCtrl) != 0) state |= rightCtrl;
  if ((row.held & held::leftAlt) != 0) state |= leftAlt;
  if ((row.held & held::rightAlt) != 0) state |= rightAlt;
  if (row.numLock) state |= numLock;
  // With character 0, pcKeyOf has only the scan code and the state to work from.
  return press(static_cast<std::uint16_t>(row.scanCode), 0, state);
}

// The expected text comes from the shared row itself, so a change to those rows changes what is
// demanded here.
TEST(WindowsKeyEvents, KeysOfTheSharedScanCodeRowsGiveTheirPcCode) {
  for (const testing::ScanCodeRow& row : testing::scanCodeRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pcKeyOf(eventOf(row)), row.key);
  }
}

// The empty result matters to callers: the viewer's readKey skips an empty text and goes on
// waiting, but takes any other text as a key press. The character rows cover units with no usable
// code page 437 byte, such as U+20AC or a lone surrogate 0xD83D.
TEST(WindowsKeyEvents, ReleasesModifiersAndUndeliveredCodesGiveNothing) {
  expectKeys(std::begin(noKeys), std::end(noKeys));
}

}  // namespace
}  // namespace console
