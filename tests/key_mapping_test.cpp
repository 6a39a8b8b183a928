/*
 * Checks pcKeyOf, which turns a browser key press into the text of a PC key code, against two
 * tables of expected results. A row pairs a BrowserKey (the physical key's name, the character the
 * layout typed or 0, and the modifiers held) with the string that must come back. An empty string
 * is the answer for a press the mapping passes over. The tests walk their tables and compare row
 * by row, with no console or host set up and nothing carried from one row to the next.
 */
#include "console/pixels/key_mapping.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/pc_codes.hpp"

namespace console {
namespace {

using testing::extended;

// Alt wins over Ctrl: Ctrl+Alt+Q gives extended(16) just as Alt+Q does, not the control character
// of Ctrl+Q. With a letter the typed character is no guide, so Alt+Shift+M, which carries 'M', and
// Alt+M share extended(50). Alt+Space still types its space.
constexpr unsigned alt = altModifier;
// Ctrl turns a letter into its number in the alphabet: A is 1 and Z is 26 (0x1a), whether or not
// Shift makes it a capital. Other keys have a Ctrl code only in places: Ctrl+6 gives 0x1e and
// Ctrl+2 an extended code, while Ctrl+1 and Ctrl+; give nothing.
constexpr unsigned ctrl = ctrlModifier;
// The layout has already applied Shift to a typed character, so Shift+1 arrives as '!' and passes
// through unchanged. The modifier itself counts for some keys that type no character: Tab becomes
// extended(15) and F1 moves from 59 to 84, but Up stays 72.
constexpr unsigned shift = shiftModifier;
// Meta suppresses a key even when a character comes with it: Meta+Q carries 'q' and still expects
// an empty string.
constexpr unsigned meta = metaModifier;
// AltGr can arrive together with Ctrl and Alt, as in the '@' row. It has to win over both, or that
// press would be taken for Ctrl+Alt+Q and give extended(16) instead of the character.
constexpr unsigned altGr = altGraphModifier;

struct KeyCase {
  const char* name;
  // Filled with the physical key's name, the character and the modifier mask, in that order.
  // Character 0 means the press typed none, as for a cursor key, a dead key or the keypad with Num
  // Lock off.
  BrowserKey key;
  std::string pc;  // what pollKey gives for it
};

// The function key rows sample runs that count up by one: Shift+F1 to F10 is 84 to 93, Ctrl 94 to
// 103 and Alt 104 to 113, so Ctrl+F7 is 94 + 6 = 100. F11 and F12 stand outside those runs: plain
// 133 and 134, Shift+F12 136, Ctrl+F11 137, Alt+F12 140. Alt with letters follows the keyboard
// rows in the same way: Q is 16 and P, nine keys on, is 25.
const KeyCase keyCases[] = {
  // Keys that type: the layout's character in code page 437.
    {"typed q",                   {"KeyQ", U'q', 0},                  "q"          },
    {"typed Q (Shift)",           {"KeyQ", U'Q', shift},              "Q"          },
    {"AZERTY: the key at Q is A", {"KeyQ", U'a', 0},                  "a"          },
    {"digit",                     {"Digit7", U'7', 0},                "7"          },
    {"Shift+digit, US layout",    {"Digit1", U'!', shift},            "!"          },
    {"space",                     {"Space", U' ', 0},                 " "          },
    {"e acute (German layout)",   {"Semicolon", U'\u00E9', 0},        "\x82"       },
    {"AltGr types @",             {"KeyQ", U'@', ctrl | alt | altGr}, "@"          },
    {"keypad digit, Num Lock on", {"Numpad8", U'8', 0},               "8"          },
    {"keypad plus",               {"NumpadAdd", U'+', 0},             "+"          },
    {"Enter",                     {"Enter", 0, 0},                    "\r"         },
    {"keypad Enter",              {"NumpadEnter", 0, 0},              "\r"         },
    {"Ctrl+Enter",                {"Enter", 0, ctrl},                 "\n"         },
    {"Escape",                    {"Escape", 0, 0},                   "\x1b"       },
    {"Backspace",                 {"Backspace", 0, 0},                "\b"         },
    {"Ctrl+Backspace",            {"Backspace", 0, ctrl},             "\x7f"       },
    {"Tab",                       {"Tab", 0, 0},                      "\t"         },
    {"Shift+Tab",                 {"Tab", 0, shift},                  extended(15) },
 // The cursor block, with and without modifiers.
    {"Down",                      {"ArrowDown", 0, 0},                extended(80) },
    {"Up",                        {"ArrowUp", 0, 0},                  extended(72) },
    {"Shift+Up, as Up",           {"ArrowUp", 0, shift},              extended(72) },
    {"Left",                      {"ArrowLeft", 0, 0},                extended(75) },
    {"Ctrl+Right",                {"ArrowRight", 0, ctrl},            extended(116)},
    {"Home",                      {"Home", 0, 0},                     extended(71) },
    {"End",                       {"End", 0, 0},                      extended(79) },
    {"Ctrl+End",                  {"End", 0, ctrl},                   extended(117)},
    {"Ctrl+Home",                 {"Home", 0, ctrl},                  extended(119)},
    {"Page Up",                   {"PageUp", 0, 0},                   extended(73) },
    {"Page Down",                 {"PageDown", 0, 0},                 extended(81) },
    {"Ctrl+Page Down",            {"PageDown", 0, ctrl},              extended(118)},
    {"Ctrl+Page Up",              {"PageUp", 0, ctrl},                extended(132)},
    {"Insert",                    {"Insert", 0, 0},                   extended(82) },
    {"Delete",                    {"Delete", 0, 0},                   extended(83) },
 // Function keys: plain, Shift, Ctrl and Alt rows.
    {"F1",                        {"F1", 0, 0},                       extended(59) },
    {"F10",                       {"F10", 0, 0},                      extended(68) },
    {"Shift+F1",                  {"F1", 0, shift},                   extended(84) },
    {"Shift+F2",                  {"F2", 0, shift},                   extended(85) },
    {"Shift+F10",                 {"F10", 0, shift},                  extended(93) },
    {"Ctrl+F1",                   {"F1", 0, ctrl},                    extended(94) },
    {"Ctrl+F7",                   {"F7", 0, ctrl},                    extended(100)},
    {"Ctrl+F8",                   {"F8", 0, ctrl},                    extended(101)},
    {"Ctrl+F10",                  {"F10", 0, ctrl},                   extended(103)},
    {"Alt+F1",                    {"F1", 0, alt},                     extended(104)},
    {"Alt+F9",                    {"F9", 0, alt},                     extended(112)},
    {"Alt+F10",                   {"F10", 0, alt},                    extended(113)},
    {"F11",                       {"F11", 0, 0},                      extended(133)},
    {"F12",                       {"F12", 0, 0},                      extended(134)},
    {"Shift+F12",                 {"F12", 0, shift},                  extended(136)},
    {"Ctrl+F11",                  {"F11", 0, ctrl},                   extended(137)},
    {"Alt+F12",                   {"F12", 0, alt},                    extended(140)},
 // Alt and Ctrl with the typing keys go by the key's place.
    {"Alt+Q",                     {"KeyQ", U'q', alt},                extended(16) },
    {"Alt+P",                     {"KeyP", U'p', alt},                extended(25) },
    {"Alt+A",                     {"KeyA", U'a', alt},                extended(30) },
    {"Alt+L",                     {"KeyL", U'l', alt},                extended(38) },
    {"Alt+Z",                     {"KeyZ", U'z', alt},                extended(44) },
    {"Alt+M",                     {"KeyM", U'm', alt},                extended(50) },
    {"Alt+Shift+M, as Alt+M",     {"KeyM", U'M', alt | shift},        extended(50) },
    {"Alt+1",                     {"Digit1", U'1', alt},              extended(120)},
    {"Alt+0",                     {"Digit0", U'0', alt},              extended(129)},
    {"Alt+=",                     {"Equal", U'=', alt},               extended(131)},
    {"Alt+Space",                 {"Space", U' ', alt},               " "          },
    {"Ctrl+A",                    {"KeyA", U'a', ctrl},               "\x01"       },
    {"Ctrl+C, a key like others", {"KeyC", U'c', ctrl},               "\x03"       },
    {"Ctrl+Z",                    {"KeyZ", U'z', ctrl},               "\x1a"       },
    {"Ctrl+Shift+A, as Ctrl+A",   {"KeyA", U'A', ctrl | shift},       "\x01"       },
    {"Ctrl+Alt+F1, Alt wins",     {"F1", 0, ctrl | alt},              extended(104)},
    {"Ctrl+Alt+Q, Alt wins",      {"KeyQ", U'q', ctrl | alt},         extended(16) },
    {"Ctrl+2",                    {"Digit2", U'2', ctrl},             extended(3)  },
    {"Ctrl+6",                    {"Digit6", U'6', ctrl},             "\x1e"       },
    {"Ctrl+[",                    {"BracketLeft", U'[', ctrl},        "\x1b"       },
    {"Ctrl+\\",                   {"Backslash", U'\\', ctrl},         "\x1c"       },
    {"Ctrl+PrintScreen",          {"PrintScreen", 0, ctrl},           extended(114)},
 // Keys a PC gives nothing for: left to the browser.
    {"Shift alone",               {"ShiftLeft", 0, shift},            ""           },
    {"Caps Lock",                 {"CapsLock", 0, 0},                 ""           },
    {"dead key",                  {"BracketLeft", 0, 0},              ""           },
    {"PrintScreen alone",         {"PrintScreen", 0, 0},              ""           },
    {"Pause",                     {"Pause", 0, 0},                    ""           },
    {"Ctrl+Up",                   {"ArrowUp", 0, ctrl},               ""           },
    {"Alt+Down",                  {"ArrowDown", 0, alt},              ""           },
    {"Alt+Home",                  {"Home", 0, alt},                   ""           },
    {"Ctrl+Tab",                  {"Tab", 0, ctrl},                   ""           },
    {"Alt+Enter",                 {"Enter", 0, alt},                  ""           },
    {"Alt+Backspace",             {"Backspace", 0, alt},              ""           },
    {"Ctrl+1",                    {"Digit1", U'1', ctrl},             ""           },
    {"Ctrl+;",                    {"Semicolon", U';', ctrl},          ""           },
    {"Alt+;",                     {"Semicolon", U';', alt},           ""           },
    {"Alt+[",                     {"BracketLeft", U'[', alt},         ""           },
    {"Ctrl+keypad +",             {"NumpadAdd", U'+', ctrl},          ""           },
    {"Meta+Q",                    {"KeyQ", U'q', meta},               ""           },
    {"Meta+F10",                  {"F10", 0, meta},                   ""           },
    {"Meta alone",                {"MetaLeft", 0, meta},              ""           },
    {"a character beyond 437",    {"KeyE", U'\u20AC', altGr},         ""           },
    {"unknown physical key",      {"Lang1", 0, 0},                    ""           },
    {"Ctrl with an unknown key",  {"IntlRo", U'\\', ctrl},            ""           },
};

// The keypad with Num Lock off types nothing (KeyboardEvent.key names a
// cursor key): each key is the cursor key printed on it, as on a PC.
const KeyCase keypadCases[] = {
    {"keypad 0, Insert",    {"Numpad0", 0, 0},       extended(82) },
    {"keypad 1, End",       {"Numpad1", 0, 0},       extended(79) },
    {"keypad 2, Down",      {"Numpad2", 0, 0},       extended(80) },
    {"keypad 3, Page Down", {"Numpad3", 0, 0},       extended(81) },
    {"keypad 4, Left",      {"Numpad4", 0, 0},       extended(75) },
    {"keypad 5, nothing",   {"Numpad5", 0, 0},       ""           },
    {"keypad 6, Right",     {"Numpad6", 0, 0},       extended(77) },
    {"keypad 7, Home",      {"Numpad7", 0, 0},       extended(71) },
    {"keypad 8, Up",        {"Numpad8", 0, 0},       extended(72) },
    {"keypad 9, Page Up",   {"Numpad9", 0, 0},       extended(73) },
    {"keypad ., Delete",    {"NumpadDecimal", 0, 0}, extended(83) },
    {"Ctrl+keypad 1",       {"Numpad1", 0, ctrl},    extended(117)},
    {"Ctrl+keypad 9",       {"Numpad9", 0, ctrl},    extended(132)},
    {"Shift+keypad 2",      {"Numpad2", 0, shift},   extended(80) },
};

// The missing character is what tells these presses from digits: Numpad8 with '8' gives "8" in the
// main table, while Numpad8 with 0 gives extended(72), the code of Up. Ctrl carries over as well,
// so Ctrl with keypad 1 is Ctrl+End, 117.
TEST(KeyMapping, TheKeypadWithNumLockOffIsTheCursorBlock) {
  for (const KeyCase& c : keypadCases) {
    // The trace lasts until the end of the loop body, so a failure names its own row and no
    // earlier one.
    SCOPED_TRACE(c.name);
    // EXPECT_EQ records a mismatch and goes on, so one run reports all the failing rows, not just
    // the first.
    EXPECT_EQ(pcKeyOf(c.key), c.pc);
  }
}

// The rows that expect an empty string matter as much as the others: they catch a key that starts
// to be taken from the browser.
TEST(KeyMapping, EachBrowserKeyGivesItsPcCode) {
  for (const KeyCase& c : keyCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pcKeyOf(c.key), c.pc);
  }
}

}  // namespace
}  // namespace console
