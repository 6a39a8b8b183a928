/*
 * Checks which keys a browser keeps for itself and which PC codes the viewer gets for them. One
 * table serves two tests: the first holds isBrowserShortcut to the answer written in each row, the
 * second takes the rows marked true and compares pcKeyOf with the viewer's own keys. A new row
 * marked true is therefore put to both checks, and one marked false to the first alone.
 */
#include "console/pixels/browser_shortcuts.hpp"

#include <gtest/gtest.h>

namespace console {
namespace {

// Modifier bits under short names; a row joins the ones held with |, as in ctrl | shift, and
// writes 0 for none.
constexpr unsigned alt = altModifier;
constexpr unsigned ctrl = ctrlModifier;
constexpr unsigned shift = shiftModifier;
constexpr unsigned meta = metaModifier;

struct ShortcutCase {
  // Serves only as the trace text that tells which row failed.
  const char* name;
  // In order: the key's place, named as on a US keyboard, the character it types (0 where it types
  // none), and the modifiers held.
  BrowserKey key;
  bool browsers;
};

const ShortcutCase shortcutCases[] = {
  // The table's own keys, as a US keyboard sends them.
    {"F5",                        {"F5", 0, 0},                   true },
    {"Ctrl+R",                    {"KeyR", U'r', ctrl},           true },
    {"Ctrl+Shift+R",              {"KeyR", U'R', ctrl | shift},   true },
    {"Ctrl+Plus (Shift and =)",   {"Equal", U'+', ctrl | shift},  true },
    {"Ctrl+=",                    {"Equal", U'=', ctrl},          true },
    {"Ctrl+keypad +",             {"NumpadAdd", U'+', ctrl},      true },
    {"Ctrl+Minus",                {"Minus", U'-', ctrl},          true },
    {"Ctrl+keypad -",             {"NumpadSubtract", U'-', ctrl}, true },
    {"Ctrl+0",                    {"Digit0", U'0', ctrl},         true },
    {"F11",                       {"F11", 0, 0},                  true },
    {"F12",                       {"F12", 0, 0},                  true },
    {"Ctrl+Shift+I",              {"KeyI", U'I', ctrl | shift},   true },
    {"Ctrl+Shift+J",              {"KeyJ", U'J', ctrl | shift},   true },
    {"Ctrl+Shift+C",              {"KeyC", U'C', ctrl | shift},   true },
    {"Ctrl+F",                    {"KeyF", U'f', ctrl},           true },
    {"Ctrl+L",                    {"KeyL", U'l', ctrl},           true },
    {"Alt+D",                     {"KeyD", U'd', alt},            true },
    {"Ctrl+P",                    {"KeyP", U'p', ctrl},           true },
    {"Tab",                       {"Tab", 0, 0},                  true },
    {"Shift+Tab",                 {"Tab", 0, shift},              true },
    {"F6",                        {"F6", 0, 0},                   true },
    {"Shift+F6",                  {"F6", 0, shift},               true },
 // Other layouts: by what the key types, and by place where that is not
  // ASCII.
    {"AZERTY Ctrl+Minus (key 6)", {"Digit6", U'-', ctrl},         true },
    {"German Ctrl+Plus",          {"BracketRight", U'+', ctrl},   true },
    {"Dvorak Ctrl+R (key O)",     {"KeyO", U'r', ctrl},           true },
    {"Russian Ctrl+R",            {"KeyR", U'\u043A', ctrl},      true },
 // Not the browser's: the viewer's keys, and other modifiers.
    {"d",                         {"KeyD", U'd', 0},              false},
    {"Down",                      {"ArrowDown", 0, 0},            false},
    {"F10",                       {"F10", 0, 0},                  false},
    {"Alt+F9",                    {"F9", 0, alt},                 false},
    {"Shift+F5",                  {"F5", 0, shift},               false},
    {"Ctrl+F5",                   {"F5", 0, ctrl},                false},
    {"r",                         {"KeyR", U'r', 0},              false},
    {"Ctrl+I (Tab on a PC)",      {"KeyI", U'i', ctrl},           false},
    {"Ctrl+Shift+F",              {"KeyF", U'F', ctrl | shift},   false},
    {"Ctrl+Alt+L",                {"KeyL", U'l', ctrl | alt},     false},
    {"Alt+Shift+D",               {"KeyD", U'D', alt | shift},    false},
    {"Meta+R",                    {"KeyR", U'r', meta},           false},
    {"Alt+Tab",                   {"Tab", 0, alt},                false},
    {"Ctrl+F6",                   {"F6", 0, ctrl},                false},
    {"Minus alone",               {"Minus", U'-', 0},             false},
    {"Dvorak Ctrl+O (key R)",     {"KeyR", U'o', ctrl},           false},
};

TEST(BrowserShortcuts, TheTableSaysWhichKeysTheBrowserKeeps) {
  for (const ShortcutCase& c : shortcutCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isBrowserShortcut(c.key), c.browsers);
  }
}

// A shortcut the browser shares gives the viewer a PC code it ignores:
// none of them is one of the viewer's keys.
TEST(BrowserShortcuts, NoneIsOneOfTheViewersKeys) {
  // Keys with no character are two bytes, a zero and a scan code: Down is 00 50 in hex, and 50 is
  // the letter P, hence {'\0', 'P'}. They are spelled as lists of characters because a string
  // built from the literal "\0P" would stop at the zero byte and lose the code.
  const std::string viewerKeys[] = {
      "p",         "P",         "h",         "H",         "q",
      "Q",         "e",         "E",         "u",         "U",
      "d",         "D",         {'\0', 'P'},
                        {'\0', 'H'},
                        {'\0', 'Q'},
      {'\0', 'p'},
                        {'\0', 'h'},
                        {'\0', 'q'},
                        {'\0', 'e'},
                        {'\0', 'u'},
      {'\0', 'd'},
                        {'\0', 'D'},
  };
  for (const ShortcutCase& c : shortcutCases) {
    // The rows marked false must be left out: "d" and "Down" are among them, and those are keys
    // the viewer does take.
    if (!c.browsers) continue;
    SCOPED_TRACE(c.name);
    for (const std::string& key : viewerKeys)
      EXPECT_NE(pcKeyOf(c.key), key);
  }
}

}  // namespace
}  // namespace console
