#pragma once
// The browser's own shortcuts that a reader expects to keep working while
// the viewer runs, and the keys that take the focus out to the browser's
// own bars. The page keeps every other key that gives a PC key code from
// the browser; these reach the viewer as the PC keys they are and the
// browser acts on them too.

#include <string_view>

#include "console/pixels/key_mapping.hpp"

namespace console {

struct BrowserShortcut {
  std::string_view what;  // what the browser does with it
  // A key that types nothing by its KeyboardEvent.code ("F5"); one that
  // types by the character it types, lower case ("r", "+").
  std::string_view key;
  unsigned modifiers;  // exactly these held (Shift aside for symbols)
};

// clang-format off
inline constexpr BrowserShortcut browserShortcuts[] = {
    {"reload",              "F5", 0},
    {"reload",              "r",  ctrlModifier},
    {"reload, not cached",  "r",  ctrlModifier | shiftModifier},
    {"zoom in",             "+",  ctrlModifier},
    {"zoom in",             "=",  ctrlModifier},
    {"zoom out",            "-",  ctrlModifier},
    {"zoom back to 100%",   "0",  ctrlModifier},
    {"full screen",         "F11", 0},
    {"developer tools",     "F12", 0},
    {"developer tools",     "i",  ctrlModifier | shiftModifier},
    {"console",             "j",  ctrlModifier | shiftModifier},
    {"inspect an element",  "c",  ctrlModifier | shiftModifier},
    {"copy",                "c",  ctrlModifier},
    {"find",                "f",  ctrlModifier},
    {"address bar",         "l",  ctrlModifier},
    {"address bar",         "d",  altModifier},
    {"print",               "p",  ctrlModifier},
    // The focus leaves the screen for the browser, and comes back.
    {"next in the focus",   "Tab", 0},
    {"back in the focus",   "Tab", shiftModifier},
    {"the browser's bars",  "F6", 0},
    {"the browser's bars",  "F6", shiftModifier},
};
// clang-format on

// Whether the browser keeps the key for itself as well. A typing key is
// matched by what the layout types with it, as browsers match their
// shortcuts; where that is no ASCII character (a Cyrillic or Greek
// layout), by the key's place on a US keyboard.
bool isBrowserShortcut(const BrowserKey& key);

}  // namespace console
