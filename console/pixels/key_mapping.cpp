#include "console/pixels/key_mapping.hpp"

#include <utility>

#include "console/cp437.hpp"
#include "console/pc_keyboard.hpp"

namespace console {

namespace {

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

// Keys that type a character, by the character they type unshifted on a
// US keyboard: with Ctrl or Alt a PC gives the code of the key, whatever
// the user's layout types on it.
constexpr std::pair<std::string_view, char> characterKeys[] = {
    {"KeyQ",         'q' },
    {"KeyW",         'w' },
    {"KeyE",         'e' },
    {"KeyR",         'r' },
    {"KeyT",         't' },
    {"KeyY",         'y' },
    {"KeyU",         'u' },
    {"KeyI",         'i' },
    {"KeyO",         'o' },
    {"KeyP",         'p' },
    {"KeyA",         'a' },
    {"KeyS",         's' },
    {"KeyD",         'd' },
    {"KeyF",         'f' },
    {"KeyG",         'g' },
    {"KeyH",         'h' },
    {"KeyJ",         'j' },
    {"KeyK",         'k' },
    {"KeyL",         'l' },
    {"KeyZ",         'z' },
    {"KeyX",         'x' },
    {"KeyC",         'c' },
    {"KeyV",         'v' },
    {"KeyB",         'b' },
    {"KeyN",         'n' },
    {"KeyM",         'm' },
    {"Digit1",       '1' },
    {"Digit2",       '2' },
    {"Digit3",       '3' },
    {"Digit4",       '4' },
    {"Digit5",       '5' },
    {"Digit6",       '6' },
    {"Digit7",       '7' },
    {"Digit8",       '8' },
    {"Digit9",       '9' },
    {"Digit0",       '0' },
    {"Minus",        '-' },
    {"Equal",        '=' },
    {"BracketLeft",  '[' },
    {"BracketRight", ']' },
    {"Backslash",    '\\'},
    {"Space",        ' ' },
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
    const char character = usCharacterOf(code);
    if (character == 0) return noCode;
    return keys::characterKeyCode(static_cast<unsigned char>(character),
                                  pcModifiers(modifiers));
  }
  if (key.character == 0) return noCode;
  const auto typed = unicodeToCp437(key.character);
  return typed ? PcCode{*typed} : noCode;
}

}  // namespace

char usCharacterOf(std::string_view code) {
  for (const auto& [name, character] : characterKeys) {
    if (name == code) return character;
  }
  return 0;
}

std::string pcKeyOf(const BrowserKey& key) {
  const PcCode code = pcCode(key);
  return code == noCode ? std::string{} : keys::pcText(code);
}

}  // namespace console
