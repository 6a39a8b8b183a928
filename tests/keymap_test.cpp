/*
 * Drives KeymapTyping with key presses on sample keymaps and compares what it types with code page
 * 437 text. A press goes to type() as keycode, held modifiers and Caps Lock; the TypedKey that
 * returns can hold an accent, a code, both or neither, and the helper typed() joins these into one
 * string. A dead key or Compose leaves something waiting inside the KeymapTyping, so the order of
 * presses on one object matters. Other tests cover how a waiting accent is flushed or dropped,
 * which console a key combination selects, and which keymap entries count as used.
 */
#include "console/terminal/linux_console/keymap.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/keymaps.hpp"
#include "tests/support/pc_codes.hpp"

namespace console::linux_console {
namespace {

using testing::extended;
using testing::ordinary;

using namespace table;
using namespace testing::keymaps;

struct Press {
  // Names a place on the keyboard, not a letter: usQ is where a US keyboard has Q, and the azerty
  // keymap types 'a' there.
  int keycode;
  unsigned held = 0;
  // Separate from held because it does not act as Shift: on AZERTY it leaves é alone, where Shift
  // gives 2. On a letter the two cancel, so Caps Lock with Shift types 'a'.
  bool capsLock = false;
};

struct TypingCase {
  const char* name;
  const Keymap* keymap;
  // Typed in order on one KeymapTyping, so an accent from one press can act on the next.
  std::vector<Press> presses;
  std::string keys;  // what pollKey returns for them, in order
};

// The dead key rows show when an accent leaves. For ^, ¨, e the first press types nothing, the
// second types ^ and leaves ¨ waiting, and e then joins it as ë, giving "^" and 0x89. For ^,
// Alt+Q, e the Alt code comes out at once without touching the accent, so extended(16) is followed
// by ê, 0x88. Where accent and letter do not pair, as with ^ and q, both are typed, accent first.
const TypingCase typingCases[] = {
  // A letter that moved, and its shifted form.
    {"AZERTY: the key marked A types a",                        &azerty,        {{usQ}},                    "a"           },
    {"AZERTY: with Shift, A",                                   &azerty,        {{usQ, shift}},             "A"           },
    {"AZERTY: the key marked Q types q",                        &azerty,        {{usA}},                    "q"           },
    {"AZERTY: the key marked M, where US has ;",                &azerty,        {{usSemicolon}},            "m"           },
    {"Dvorak: the key marked D, where US has H",                &dvorak,        {{usH}},                    "d"           },
    {"Dvorak: the key marked Q, where US has X",                &dvorak,        {{usX}},                    "q"           },
    {"QWERTZ: the key marked Z, where US has Y",                &qwertz,        {{usY}},                    "z"           },
 // Symbol keys.
    {"AZERTY: the key marked 2 types é",                       &azerty,        {{us2}},                    ordinary(0x82)},
    {"AZERTY: with Shift, 2",                                   &azerty,        {{us2, shift}},             "2"           },
    {"AZERTY: the key marked ; types ,",                        &azerty,        {{usM}},                    ","           },
    {"Dvorak: where US has Q, '",                               &dvorak,        {{usQ}},                    "'"           },
    {"Dvorak: with Shift, \"",                                  &dvorak,        {{usQ, shift}},             "\""          },
    {"the key beside left Shift, which a US keyboard lacks",
     &azerty,
     {{besideShift}},
     "<"                                                                                                                  },
    {"ù, in code page 437",                                    &azerty,        {{usApostrophe}},           ordinary(0x97)},
 // AltGr.
    {"AZERTY: AltGr with the key marked 3 types #",
     &azerty,
     {{us3, altGr}},
     "#"                                                                                                                  },
    {"QWERTZ: AltGr with Q types @",                            &qwertz,        {{usQ, altGr}},             "@"           },
    {"AZERTY: AltGr with a letter it leaves alone is Alt",
     &azerty,
     {{usE, altGr}},
     extended(18)                                                                                                         },
    {"QWERTZ: AltGr where nothing is bound is Alt",
     &qwertz,
     {{usY, altGr}},
     extended(21)                                                                                                         },
 // Caps Lock: the letters only.
    {"AZERTY: Caps Lock on a letter",                           &azerty,        {{usQ, 0, true}},           "A"           },
    {"AZERTY: Caps Lock and Shift on a letter",
     &azerty,
     {{usQ, shift, true}},
     "a"                                                                                                                  },
    {"QWERTZ: Caps Lock on ü",
     &qwertz,
     {{usLeftBracket, 0, true}},
     ordinary(0x9A)                                                                                                       },
    {"AZERTY: Caps Lock on a symbol: é stays",
     &azerty,
     {{us2, 0, true}},
     ordinary(0x82)                                                                                                       },
    {"QWERTZ: Caps Lock on ß: no capital, ß stays",
     &qwertz,
     {{usMinus, 0, true}},
     ordinary(0xE1)                                                                                                       },
    {"Caps Lock leaves a Unicode entry alone",
     &unicodeKeymap,
     {{us2, 0, true}},
     ordinary(0x82)                                                                                                       },
 // What code page 437 lacks.
    {"AZERTY: AltGr with $ types ¤, which it lacks",
     &azerty,
     {{usRightBracket, altGr}},
     ""                                                                                                                   },
    {"a Unicode €, which it lacks",                           &unicodeKeymap, {{usE, altGr}},             ""            },
    {"a Unicode é and É",                                     &unicodeKeymap, {{us2}, {us2, shift}},      "\x82\x90"    },
    {"a Unicode α, which it has",                              &unicodeKeymap, {{us7}},                    ordinary(0xE0)},
 // Alt by the key's place; Ctrl by its letter.
    {"AZERTY: Alt with the key marked A: Alt+Q, its place's",
     &azerty,
     {{usQ, alt}},
     extended(16)                                                                                                         },
    {"Dvorak: Alt with the key marked D: Alt+H, its place's",
     &dvorak,
     {{usH, alt}},
     extended(35)                                                                                                         },
    {"AZERTY: Alt with Shift, and with the key beside Shift",
     &azerty,
     {{usA, alt | shift}, {besideShift, alt}},
     extended(30)                                                                                                         },
    {"AZERTY: Ctrl with the key marked A: Ctrl+A",
     &azerty,
     {{usQ, ctrl}},
     ordinary(1)                                                                                                          },
    {"Dvorak: Ctrl with the key marked D: Ctrl+D",
     &dvorak,
     {{usH, ctrl}},
     ordinary(4)                                                                                                          },
    {"Dvorak: Ctrl with ' has no code",                         &dvorak,        {{usQ, ctrl}},              ""            },
    {"AZERTY: Ctrl with ) has none either",                     &azerty,        {{usMinus, ctrl}},          ""            },
    {"AZERTY: Ctrl with a dead key: its Ctrl table's Esc",
     &azerty,
     {{usLeftBracket, ctrl}},
     "\x1b"                                                                                                               },
    {"Ctrl with α: its Ctrl table's code",
     &unicodeKeymap,
     {{us7, ctrl}},
     ordinary(31)                                                                                                         },
    {"AZERTY: Ctrl with é, whose Ctrl table has NUL: nothing",
     &azerty,
     {{us2, ctrl}},
     ""                                                                                                                   },
 // Dead keys and Compose, by the accent table.
    {"AZERTY: ^ then e: ê",                                    &azerty,        {{usLeftBracket}, {usE}},   ordinary(0x88)},
    {"AZERTY: Shift+^ (¨) then e: ë",
     &azerty,
     {{usLeftBracket, shift}, {usE}},
     ordinary(0x89)                                                                                                       },
    {"AZERTY: ^ then Caps Lock's A: Â, which 437 lacks",
     &azerty,
     {{usLeftBracket}, {usQ, 0, true}},
     ""                                                                                                                   },
    {"AZERTY: ^ then space: ^",                                 &azerty,        {{usLeftBracket}, {space}}, "^"           },
    {"AZERTY: ^ then q, which it does not go with: ^ q",
     &azerty,
     {{usLeftBracket}, {usA}},
     "^q"                                                                                                                 },
    {"AZERTY: ^ twice, then space: one ^",
     &azerty,
     {{usLeftBracket}, {usLeftBracket}, {space}},
     "^"                                                                                                                  },
    {"AZERTY: ^ then ¨: ^, and ¨ waits",
     &azerty,
     {{usLeftBracket}, {usLeftBracket, shift}, {usE}},
     "^" + ordinary(0x89)                                                                                                 },
    {"AZERTY: AltGr's ~ then space: ~",                         &azerty,        {{us2, altGr}, {space}},    "~"           },
    {"AZERTY: ^, then Alt+Q: Alt's code, ^ still waiting",
     &azerty,
     {{usLeftBracket}, {usQ, alt}, {usE}},
     extended(16) + ordinary(0x88)                                                                                        },
    {"QWERTZ: ´ then e: é",                                   &qwertz,        {{usEquals}, {usE}},        ordinary(0x82)},
    {"QWERTZ: ´ then space: '",                                &qwertz,        {{usEquals}, {space}},      "'"           },
    {"QWERTZ: ^ then a: â",                                    &qwertz,        {{usGrave}, {usA}},         ordinary(0x83)},
    {"AZERTY: Compose (Ctrl+.), m, é: a pair it lacks",
     &azerty,
     {{usDot, ctrl}, {usSemicolon}, {us2}},
     "m\x82"                                                                                                              },
};

// Feeds the presses to typing in order and returns their codes joined. The caller's object is
// changed, not a copy: an accent waiting before the call can act on the first press, and one left
// at the end is still waiting afterwards and does not show in the result.
std::string typed(KeymapTyping& typing, const std::vector<Press>& presses) {
  std::string keys;
  for (const Press& p : presses) {
    const TypedKey key = typing.type(p.keycode, p.held, p.capsLock);
    // The accent goes first because it was pressed first: ^ then q yields both from the second
    // press and must read "^q". noCode marks an empty part and is tested for so that it adds no
    // text.
    if (key.accent != keys::noCode) keys += keys::pcText(key.accent);
    if (key.code != keys::noCode) keys += keys::pcText(key.code);
  }
  return keys;
}

TEST(Keymap, TypingKeysTypeWhatTheLayoutTypesAsThePcCodesOfItsCharacters) {
  for (const TypingCase& c : typingCases) {
    SCOPED_TRACE(c.name);
    // A new object for each row, so that an accent or a Compose left waiting by one row cannot
    // change the first key of the next.
    KeymapTyping typing(*c.keymap);
    EXPECT_EQ(typed(typing, c.presses), c.keys);
  }
}

TEST(Keymap, ComposeWithTwoCharactersTheAccentTableKnows) {
  // Compose, a, e: æ, as the kernel's table pairs them.
  KeymapTyping typing(azerty);
  // Compose acts on the presses after it, so it must go to the same object that typed() then uses.
  // Under azerty usQ and usE are a and e, which come out as one character; a pair the table lacks
  // comes out singly.
  typing.type(usDot, ctrl, false);
  EXPECT_EQ(typed(typing, {{usQ}, {usE}}), ordinary(0x91));
}

// Calls flushDeadKey and forgetDeadKey directly; no Enter is pressed here. Either one ends the
// wait, but only the flush hands the accent back to be typed.
TEST(Keymap, ADeadKeyLeftWaitingIsTypedByEnterOrForgotten) {
  KeymapTyping typing(azerty);
  typing.type(usLeftBracket, 0, false);
  EXPECT_EQ(typing.flushDeadKey(), '^');
  // A plain e, not ê, shows that the flush also cleared the accent.
  EXPECT_EQ(typed(typing, {{usE}}), "e");
  typing.type(usLeftBracket, 0, false);
  typing.forgetDeadKey();
  EXPECT_EQ(typed(typing, {{usE}}), "e");
  // With nothing waiting, flushing gives noCode, so a caller must test for it before making text
  // of the result.
  EXPECT_EQ(typing.flushDeadKey(), keys::noCode);
}

// consoleOf returns a console number counted from 1, with 0 for a combination that names none. The
// answer depends on both the modifiers and the key, so Ctrl+Alt selects a console on F2 but not on
// Q.
TEST(Keymap, CtrlAndAltGoToTheConsoleTheirConsoleEntryNames) {
  const KeymapTyping typing(azerty);
  EXPECT_EQ(typing.consoleOf(f1, ctrl | alt), 1);
  EXPECT_EQ(typing.consoleOf(f2, ctrl | alt), 2);
  EXPECT_EQ(typing.consoleOf(f2, ctrl | altGr), 0);  // nothing bound there
  EXPECT_EQ(typing.consoleOf(usQ, ctrl | alt), 0);
  // AltGr is a property of the layout: the same right Alt key is AltGr under azerty and not under
  // dvorak.
  EXPECT_TRUE(typing.rightAltIsAltGr());
  EXPECT_FALSE(KeymapTyping(dvorak).rightAltIsAltGr());
}

// The first argument is the modifier combination that picks a table of the keymap, 0 for the plain
// one, and the second is the keycode within it. The answers must agree with what KeymapTyping
// relies on: an entry wrongly called unused would be passed over though a key depends on it.
TEST(Keymap, OnlyTheEntriesTheKeysUseAreRead) {
  EXPECT_TRUE(keymapEntryUsed(0, usQ));
  EXPECT_TRUE(keymapEntryUsed(shift | altGr, besideShift));
  // Ctrl goes by the layout, unlike Alt, so entries of its table count.
  EXPECT_TRUE(keymapEntryUsed(ctrl, space));
  EXPECT_TRUE(keymapEntryUsed(0, rightAlt));
  // Ctrl+Alt on a function key can name a console, and adding Shift does not take the entry out of
  // use.
  EXPECT_TRUE(keymapEntryUsed(ctrl | alt | shift, f2));
  EXPECT_FALSE(keymapEntryUsed(alt, usQ));  // Alt goes by the key's place
  EXPECT_FALSE(keymapEntryUsed(0, f1));     // function keys by scan code
  EXPECT_FALSE(keymapEntryUsed(alt, f1));   // Alt+F1 is a key
  EXPECT_FALSE(keymapEntryUsed(0, 28));     // Enter
  EXPECT_FALSE(keymapEntryUsed(0, 72));     // the keypad
  // A keycode equal to keyCount is already out of range and must give a plain false.
  EXPECT_FALSE(keymapEntryUsed(0, Keymap::keyCount));
}

}  // namespace
}  // namespace console::linux_console
