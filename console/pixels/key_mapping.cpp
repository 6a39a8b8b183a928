#include "console/pixels/key_mapping.hpp"

#include <utility>

#include "console/cp437.hpp"
#include "console/pc_keyboard.hpp"

namespace console {

namespace {

using keys::ext;
using keys::Key;
using keys::noCode;
using keys::PcCode;

// The physical keys that type no character, by KeyboardEvent.code.
constexpr std::pair<std::string_view, Key> namedKeys[] = {
    {"ArrowUp",     Key::up         },
    {"ArrowDown",   Key::down       },
    {"ArrowRight",  Key::right      },
    {"ArrowLeft",   Key::left       },
    {"Home",        Key::home       },
    {"End",         Key::end        },
    {"PageUp",      Key::pageUp     },
    {"PageDown",    Key::pageDown   },
    {"Insert",      Key::insert     },
    {"Delete",      Key::del        },
    {"F1",          Key::f1         },
    {"F2",          Key::f2         },
    {"F3",          Key::f3         },
    {"F4",          Key::f4         },
    {"F5",          Key::f5         },
    {"F6",          Key::f6         },
    {"F7",          Key::f7         },
    {"F8",          Key::f8         },
    {"F9",          Key::f9         },
    {"F10",         Key::f10        },
    {"F11",         Key::f11        },
    {"F12",         Key::f12        },
    {"Tab",         Key::tab        },
    {"Enter",       Key::enter      },
    {"NumpadEnter", Key::enter      },
    {"Escape",      Key::escape     },
    {"Backspace",   Key::backspace  },
    {"PrintScreen", Key::printScreen},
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

// The browser's modifier bits as the PC keyboard's table counts them.
unsigned pcModifiers(unsigned modifiers) {
  return ((modifiers & altModifier) != 0 ? unsigned{keys::alt} : 0U) |
         ((modifiers & ctrlModifier) != 0 ? unsigned{keys::ctrl} : 0U) |
         ((modifiers & shiftModifier) != 0 ? unsigned{keys::shift} : 0U);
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
  for (const auto& [name, named] : namedKeys) {
    if (name == code) return keys::namedKeyCode(named, pcModifiers(modifiers));
  }
  if ((modifiers & (altModifier | ctrlModifier)) != 0) {
    for (const CharacterKey& k : characterKeys) {
      if (k.code != code) continue;
      return (modifiers & altModifier) != 0 ? k.alted : k.control;
    }
    return noCode;
  }
  if (key.character == 0) return noCode;
  const auto typed = unicodeToCp437(key.character);
  return typed ? PcCode{*typed} : noCode;
}

}  // namespace

std::string pcKeyOf(const BrowserKey& key) {
  const PcCode code = pcCode(key);
  return code == noCode ? std::string{} : keys::pcText(code);
}

}  // namespace console
