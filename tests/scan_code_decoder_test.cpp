/*
 * Feeds raw keyboard bytes to a ScanCodeDecoder one at a time and checks the key codes, console
 * requests and lock states that come out. Small helpers build the byte strings, tables pair them
 * with the expected result, and decode() folds the decoder's answers into one Decoded for the
 * tests to compare. The decoder remembers held keys, locks, a dead key and a half-read prefix
 * between bytes, so byte order matters and each table case starts with a decoder of its own. The
 * last two tests instead keep one decoder across a resync, to see what it forgets.
 */
#include "console/terminal/linux_console/scan_code_decoder.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/keymaps.hpp"
#include "tests/support/pc_codes.hpp"
#include "tests/support/scan_code_rows.hpp"

namespace console::linux_console {
namespace {

using testing::extended;
using testing::ordinary;

// Set-1 bytes: a make code, its break, a grey key's E0 prefix.
std::string make(int scanCode) {
  // The count-and-character constructor keeps a zero byte: make(0x00) has length 1, where a string
  // literal holding that byte would convert to an empty string. The overrun case needs it to reach
  // the decoder.
  return std::string(1, static_cast<char>(scanCode));
}
std::string release(int scanCode) {
  // A break code is the make code with the top bit set, so q's 0x10 is released by 0x90. A grey
  // key's break needs its own prefix too, hence grey(release(...)).
  return make(scanCode | 0x80);
}
std::string grey(const std::string& bytes) {
  return "\xe0" + bytes;
}

KeyboardState locked(unsigned locks) {
  return {locks, 0};
}
KeyboardState holding(unsigned modifiers) {
  return {0, modifiers};
}

// These strings are initialised at run time in the order they are written, and the tables below
// are built from them. They have to stay above the tables, or a table would copy strings that are
// not constructed yet.
const std::string leftShift = make(0x2A);
const std::string rightShift = make(0x36);
const std::string leftCtrl = make(0x1D);
const std::string rightCtrl = grey(make(0x1D));
const std::string leftAlt = make(0x38);
const std::string rightAlt = grey(make(0x38));
// The lock keys carry their break because a second make without one counts as a repeat of the held
// key and toggles nothing. With it, capsLock + capsLock is two presses and leaves the lock off.
const std::string capsLock = make(0x3A) + release(0x3A);
const std::string numLock = make(0x45) + release(0x45);
const std::string q = make(0x10);
const std::string keypad1 = make(0x4F);
const std::string keypad3 = make(0x51);
const std::string keypad8 = make(0x48);
const std::string keypad0 = make(0x52);

// What a run of bytes made: the codes in order, the last console asked
// for, and the lock states at the end.
struct Decoded {
  std::string keys;
  int console = 0;
  unsigned locks = 0;
  // Counts the toggles reported, not the difference between start and end: Caps Lock pressed twice
  // would count 2 although locks ends as it began.
  int locksChanges = 0;
};

// The decoder comes in by reference and keeps its state afterwards, so a later call on the same
// one carries on from the modifiers, locks and prefix the earlier bytes left. The resync tests
// depend on this.
Decoded decode(ScanCodeDecoder& decoder, const std::string& bytes) {
  Decoded decoded;
  for (const char byte : bytes) {
    const ScanCodeResult result = decoder.take(static_cast<std::uint8_t>(byte));
    // One byte can yield two codes. With a dead ^ waiting, a letter it does not combine with
    // brings the accent and the letter together, and the accent has to be appended first to give
    // "^q".
    if (result.accent != keys::noCode) {
      decoded.keys += keys::pcText(result.accent);
    }
    if (result.code != keys::noCode) decoded.keys += keys::pcText(result.code);
    if (result.console != 0) decoded.console = result.console;
    if (result.locksChanged) ++decoded.locksChanges;
  }
  decoded.locks = decoder.locks();
  return decoded;
}

// A shared row as the raw keyboard sends it: the modifiers' make codes,
// then the key's.
std::string bytesOf(const testing::ScanCodeRow& row) {
  namespace held = testing::held;
  std::string bytes;
  if ((row.held & held::leftShift) != 0) bytes += leftShift;
  if ((row.held & held::rightShift) != 0) bytes += rightShift;
  if ((row.held & held::leftCtrl) != 0) bytes += leftCtrl;
  if ((row.held & held::rightCtrl) != 0) bytes += rightCtrl;
  if ((row.held & held::leftAlt) != 0) bytes += leftAlt;
  if ((row.held & held::rightAlt) != 0) bytes += rightAlt;
  const std::string key = make(row.scanCode);
  // The prefix belongs directly before the key's code. Left Ctrl with grey End becomes 1D E0 4F; a
  // prefix in front of the whole string would turn the Ctrl into the right one and leave 4F to the
  // keypad.
  return bytes + (row.grey ? grey(key) : key);
}

TEST(ScanCodeDecoder, KeysOfTheSharedScanCodeRowsGiveTheirPcCode) {
  for (const testing::ScanCodeRow& row : testing::scanCodeRows) {
    SCOPED_TRACE(row.name);
    ScanCodeDecoder decoder(locked(row.numLock ? lock::num : 0));
    EXPECT_EQ(decode(decoder, bytesOf(row)).keys, row.key);
  }
}

// One run of bytes and the codes it must give. The same struct serves the plain, preset and keymap
// tables; where a row leaves start out, it is zero: no locks on and nothing held.
struct SequenceCase {
  const char* name;
  std::string bytes;
  std::string keys;  // the codes made, in order
  KeyboardState start{};
};

// Many extended codes are the scan code in decimal: Alt+q is 16 from 0x10, keypad Up 72 from 0x48.
// Keypad digits typed with Alt held build a decimal number that is sent as Alt rises: 1 1 3 gives
// 113, which is q, and 3 0 0 gives 300 - 256 = 44, a comma. With both Alts down, letting go of one
// sends nothing, so a 1 before it and a 3 after it still join into 13.
const SequenceCase sequenceCases[] = {
  // Make and break, typematic repeats.
    {"q, made and broken",                              q + release(0x10),                     "q"          },
    {"a break without a make",                          release(0x10) + release(0x48),         ""           },
    {"q held: every repeat is a key",                   q + q + q + release(0x10),             "qqq"        },
    {"Down held",                                       grey(make(0x50)) + grey(make(0x50)),
     extended(80) + extended(80)                                                                            },
    {"the letters the viewer answers",
     make(0x19) + make(0x20) + make(0x16) + make(0x23) + make(0x12),                           "pduhe"      },
    {"Enter, Esc, Backspace, Tab, space",
     make(0x1C) + make(0x01) + make(0x0E) + make(0x0F) + make(0x39),
     "\r\x1b\b\t "                                                                                          },
    {"shifted digits and symbols",
     leftShift + make(0x02) + make(0x0D) + make(0x1A),                                         "!+{"        },
    {"Ctrl+C is a key",                                 leftCtrl + make(0x2E),                 ordinary(3)  },
 // Both keys of each modifier, and releasing them.
    {"left Shift+q",                                    leftShift + q,                         "Q"          },
    {"right Shift+q",                                   rightShift + q,                        "Q"          },
    {"Shift released: q again",                         leftShift + q + release(0x2A) + q,     "Qq"         },
    {"one Shift up, the other still down",
     leftShift + rightShift + release(0x2A) + q,                                               "Q"          },
    {"left Ctrl+End (grey)",                            leftCtrl + grey(make(0x4F)),           extended(117)},
    {"right Ctrl released: End again",
     rightCtrl + grey(make(0x4F)) + grey(release(0x1D)) + grey(make(0x4F)),
     extended(117) + extended(79)                                                                           },
    {"left Ctrl up, the right still down",
     leftCtrl + rightCtrl + release(0x1D) + make(0x41),                                        extended(100)},
    {"right Alt+q",                                     rightAlt + q,                          extended(16) },
    {"right Alt released: q",                           rightAlt + grey(release(0x38)) + q,    "q"          },
 // Two modifiers held.
    {"Alt+Shift+q: Alt wins",                           leftAlt + leftShift + q,               extended(16) },
    {"Ctrl+Shift+q: Ctrl wins",                         leftCtrl + rightShift + q,             ordinary(17) },
    {"Ctrl+Alt+q: Alt wins",                            leftCtrl + leftAlt + q,                extended(16) },
    {"Ctrl+Alt+Del: nothing",                           leftCtrl + leftAlt + grey(make(0x53)), ""           },
 // Caps Lock and Num Lock.
    {"Caps Lock: capital letters",                      capsLock + q,                          "Q"          },
    {"Caps Lock and Shift: small letters",              capsLock + leftShift + q,              "q"          },
    {"Caps Lock leaves digits alone",                   capsLock + make(0x02),                 "1"          },
    {"Caps Lock with Alt: Alt+q",                       capsLock + leftAlt + q,                extended(16) },
    {"Caps Lock held toggles once",
     make(0x3A) + make(0x3A) + make(0x3A) + release(0x3A) + q,                                 "Q"          },
    {"Caps Lock twice: off again",                      capsLock + capsLock + q,               "q"          },
    {"Num Lock: keypad 8 types 8",                      numLock + keypad8,                     "8"          },
 // The keypad both ways, and the grey keys beside it.
    {"keypad 8, Num Lock off: Up",                      keypad8,                               extended(72) },
    {"keypad 8, Num Lock off, Shift: 8",                leftShift + keypad8,                   "8"          },
    {"keypad 5, Num Lock off, Shift: 5",                leftShift + make(0x4C),                "5"          },
    {"keypad *, -, + whatever Num Lock",
     make(0x37) + make(0x4A) + leftShift + make(0x4E),                                         "*-+"        },
    {"keypad Enter",                                    grey(make(0x1C)),                      "\r"         },
    {"keypad /, with Shift too",
     grey(make(0x35)) + leftShift + grey(make(0x35)),                                          "//"         },
    {"Ctrl+keypad /: nothing",                          leftCtrl + grey(make(0x35)),           ""           },
    {"Alt and keypad 1 1 3: q as Alt rises",
     leftAlt + keypad1 + release(0x4F) + keypad1 + keypad3 + release(0x38),
     "q"                                                                                                    },
    {"Alt and keypad 3 0 0: the code modulo 256",
     leftAlt + keypad3 + keypad0 + keypad0 + release(0x38),                                    ","          },
    {"Alt and no digits: nothing as Alt rises",         leftAlt + release(0x38) + q,
     "q"                                                                                                    },
    {"digits spelled with one Alt, ended by the other",
     leftAlt + keypad1 + rightAlt + release(0x38) + keypad3 +
         grey(release(0x38)),
     ordinary(13)                                                                                           },
 // E0 and E1 that make no key.
    {"a lone E0 at the end",                            "\xe0",                                ""           },
    {"E0 before a key with no grey twin",               grey(q) + q,                           "q"          },
    {"Pause: nothing, and no key let go",
     leftCtrl + "\xe1\x1d\x45\xe1\x9d\xc5" + make(0x2E),                                       ordinary(3)  },
    {"Ctrl+Break: nothing",
     leftCtrl + grey(make(0x46)) + grey(release(0x46)) + release(0x1D),                        ""           },
    {"PrtSc: nothing",
     grey(leftShift) + grey(make(0x37)) + grey(release(0x37)) +
         grey(release(0x2A)),
     ""                                                                                                     },
    {"keyboard overrun bytes",                          make(0x00) + make(0xFF),               ""           },
};

// The same, from the lock states and modifiers the kernel reported when
// the keyboard was taken.
const SequenceCase casesFromAState[] = {
    {"Caps Lock on when taken",         q,                             "Q",           locked(lock::caps)},
    {"Num Lock on when taken",          keypad8 + make(0x53),          "8.",          locked(lock::num) },
    {"keypad 3 with Ctrl, Num Lock on", leftCtrl + keypad3,            extended(118),
     locked(lock::num)                                                                                  },
    {"grey Up, Num Lock on: Up",        grey(make(0x48)),              extended(72),
     locked(lock::num)                                                                                  },
    {"grey Up inside fake shifts",
     grey(leftShift) + grey(make(0x48)) + grey(release(0x48)) +
         grey(release(0x2A)) + q,
     extended(72) + "q",                                                              locked(lock::num) },
    {"Ctrl down when taken: Ctrl+End",  keypad1,                       extended(117),
     holding(keys::ctrl)                                                                                },
    {"released by the right key",       grey(release(0x1D)) + keypad1, extended(79),
     holding(keys::ctrl)                                                                                },
    {"Shift down when taken, then q",   q + release(0x36) + q,         "Qq",
     holding(keys::shift)                                                                               },
    {"Alt down when taken, then F1",    make(0x3B),                    extended(104),
     holding(keys::alt)                                                                                 },
};

// With the console's keymap (AZERTY): the typing keys by the layout,
// right Alt as its AltGr; everything else as without one.
const SequenceCase casesWithAKeymap[] = {
    {"the key marked A, then with Shift",                        q + leftShift + q,                     "aA"                 },
    {"Caps Lock on the key marked A",                            capsLock + q,                          "A"                  },
    {"the key marked Q",                                         make(0x1E),                            "q"                  },
    {"right Alt is AltGr: AltGr+3 types #",                      rightAlt + make(0x04),                 "#"                  },
    {"left Alt is Alt: Alt with the key of 3",                   leftAlt + make(0x04),
     extended(122)                                                                                                           },
    {"AltGr with a key it leaves alone: Alt's code",             rightAlt + make(0x12),
     extended(18)                                                                                                            },
    {"right Alt released: the letter again",                     rightAlt + grey(release(0x38)) + q,
     "a"                                                                                                                     },
    {"a dead key, then the letter it goes with: ê",
     make(0x1A) + release(0x1A) + make(0x12),                                                           ordinary(0x88)       },
    {"a dead key, then a letter it does not: ^ q",               make(0x1A) + make(0x1E),
     "^q"                                                                                                                    },
    {"Enter types a dead key left waiting",                      make(0x1A) + make(0x1C),               "^\r"                },
    {"keypad Enter leaves it waiting",
     make(0x1A) + grey(make(0x1C)) + make(0x12),                                                        "\r" + ordinary(0x88)},
    {"function keys, the keypad and the grey keys by scan code",
     make(0x3B) + keypad8 + grey(make(0x48)) + make(0x0E),
     extended(59) + extended(72) + extended(72) + "\b"                                                                       },
    {"Alt+F1 is a key",                                          leftAlt + make(0x3B),                  extended(104)        },
    {"Alt and keypad digits still spell a code",
     leftAlt + keypad1 + keypad1 + keypad3 + release(0x38),                                             "q"                  },
    {"Ctrl with the key marked A: Ctrl+A",                       leftCtrl + q,                          ordinary(1)          },
    {"Ctrl+Alt+Del is no key",                                   leftCtrl + leftAlt + grey(make(0x53)), ""                   },
    {"the key beside left Shift",                                make(0x56),                            "<"                  },
};

// The range is half open. A fresh decoder per case matters because many cases end with keys still
// down, and the keymap has to be in place before the first byte is decoded.
void expectSequences(const SequenceCase* first, const SequenceCase* last,
                     const std::optional<Keymap>& keymap = std::nullopt) {
  for (const SequenceCase* c = first; c != last; ++c) {
    SCOPED_TRACE(c->name);
    ScanCodeDecoder decoder(c->start);
    decoder.setKeymap(keymap);
    // Only the codes are compared, so an expected "" says that no key was made; console requests
    // and lock changes are checked by the tests further down.
    EXPECT_EQ(decode(decoder, c->bytes).keys, c->keys);
  }
}

// Some rows hold bytes that look like other keys. Pause is E1 1D 45 E1 9D C5, with the codes of
// Ctrl and Num Lock inside: Ctrl is pressed before it and C after it, and the result must still be
// 3, so the 9D may not release Ctrl. PrtSc comes wrapped in E0 2A and E0 AA, which must not type
// anything either. An E0 before q swallows that q but not the next one.
TEST(ScanCodeDecoder, DecodesEachSequenceAsAPcDoes) {
  expectSequences(std::begin(sequenceCases), std::end(sequenceCases));
}

// The starting state says that Ctrl is down but not which key, so the break of the right one alone
// has to clear it: after E0 9D, keypad 1 gives End, 79, instead of Ctrl+End, 117. In the fake
// shift case E0 2A and E0 AA surround the arrow; it stays 72 and the q after it stays small, so
// the pair did not act as Shift.
TEST(ScanCodeDecoder, StartsFromTheStateTheKernelReports) {
  expectSequences(std::begin(casesFromAState), std::end(casesFromAState));
}

// The layout decides what a position types: 0x10 is a and 0x1E is q, so Ctrl with 0x10 gives 1 for
// Ctrl+A, not 17 for Ctrl+Q. A dead key waits for the next typing key: 1A then 12 make the single
// code 0x88, while 1A then 1E make two codes. Keypad Enter does not use it up, so its \r comes
// first and the ê after. AltGr on a key with no AltGr character falls back to Alt's code, 18 for
// 0x12.
TEST(ScanCodeDecoder, WithAKeymapTheTypingKeysTypeWhatItSays) {
  expectSequences(std::begin(casesWithAKeymap), std::end(casesWithAKeymap),
                  testing::keymaps::azerty);
}

// With a keymap its console entries decide, so Ctrl+Alt and a function key no longer suffice. Left
// Alt with F2 leads to console 2, but AltGr with F2 has no entry and falls back to the Alt+F2
// code, 105; without a keymap the same right-hand keys ask for console 2.
TEST(ScanCodeDecoder, WithAKeymapCtrlAltGoesWhereItsConsoleEntriesSay) {
  const struct {
    const char* name;
    std::string bytes;
    int console;
    std::string keys;
  } cases[] = {
      {"Ctrl+Alt+F2",                        leftCtrl + leftAlt + make(0x3C),   2, ""           },
      {"Ctrl+AltGr+F2, bound to no console", rightCtrl + rightAlt + make(0x3C),
       0,                                                                          extended(105)},
      {"Ctrl+Alt+F3, bound to no console",   leftCtrl + leftAlt + make(0x3D),   0,
       extended(106)                                                                            },
      {"Ctrl+Alt+q",                         leftCtrl + leftAlt + q,            0, extended(16) },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanCodeDecoder decoder;
    decoder.setKeymap(testing::keymaps::azerty);
    const Decoded decoded = decode(decoder, c.bytes);
    EXPECT_EQ(decoded.console, c.console);
    EXPECT_EQ(decoded.keys, c.keys);
  }
}

// Without a keymap the function key's number is the console's. F1 to F10 run from 0x3B to 0x44, so
// 0x44 - 0x3B + 1 = 10, but F11 and F12 sit apart at 0x57 and 0x58 and need rows of their own.
// Ctrl and Alt may go down in either order, yet both must still be down when the function key
// arrives.
TEST(ScanCodeDecoder, CtrlAltFunctionKeysAskForThatConsoleAndAreNoKey) {
  const struct {
    const char* name;
    std::string bytes;
    int console;
  } cases[] = {
      {"Ctrl+Alt+F1",                 leftCtrl + leftAlt + make(0x3B),             1 },
      {"Ctrl+Alt+F2, right keys",     rightCtrl + rightAlt + make(0x3C),           2 },
      {"Alt+Ctrl+F10",                leftAlt + leftCtrl + make(0x44),             10},
      {"Ctrl+Alt+F11",                leftCtrl + leftAlt + make(0x57),             11},
      {"Ctrl+Alt+Shift+F12",          leftShift + leftCtrl + leftAlt + make(0x58), 12},
      {"Alt+F2 alone: a key",         leftAlt + make(0x3C),                        0 },
      {"Ctrl+F2 alone: a key",        leftCtrl + make(0x3C),                       0 },
      {"Ctrl released first: Alt+F2",
       leftCtrl + leftAlt + release(0x1D) + make(0x3C),                            0 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanCodeDecoder decoder;
    const Decoded decoded = decode(decoder, c.bytes);
    EXPECT_EQ(decoded.console, c.console);
    // Exactly one outcome is allowed: a code where no console was asked for, and no code where one
    // was.
    EXPECT_EQ(decoded.keys.empty(), c.console != 0);
  }
}

// The expected locks are the whole set at the end, not the bit that moved: starting from Num and
// Caps, a Caps Lock press leaves Num. A held key repeats its make code, and 3A 3A 3A must toggle
// once, so the decoder has to remember that the key is down until its break comes.
TEST(ScanCodeDecoder, LockKeysToggleTheirStateOncePerPressAndSayWhenItChanged) {
  const struct {
    const char* name;
    std::string bytes;
    unsigned locks;
    int changes;
    unsigned startLocks;
  } cases[] = {
      {"Caps Lock",                     capsLock,                               lock::caps,             1, 0                     },
      {"Num Lock",                      numLock,                                lock::num,              1, 0                     },
      {"Scroll Lock",                   make(0x46) + release(0x46),             lock::scroll,           1, 0                     },
      {"Caps Lock and Num Lock",        capsLock + numLock,                     lock::caps | lock::num, 2,
       0                                                                                                                         },
      {"Caps Lock off again",           capsLock,                               lock::num,              1, lock::num | lock::caps},
      {"Caps Lock held, repeating",     make(0x3A) + make(0x3A) + make(0x3A),
       lock::caps,                                                                                      1, 0                     },
      {"Pause is not Num Lock",         "\xe1\x1d\x45\xe1\x9d\xc5",             0,                      0, 0                     },
      {"Ctrl+Break is not Scroll Lock", grey(make(0x46)) + grey(release(0x46)),
       0,                                                                                               0, 0                     },
      {"other keys change nothing",     q + leftShift + keypad8,                lock::num,              0,
       lock::num                                                                                                                 },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanCodeDecoder decoder(locked(c.startLocks));
    const Decoded decoded = decode(decoder, c.bytes);
    EXPECT_EQ(decoded.locks, c.locks);
    // The count catches what the final state cannot: three toggles for three repeats would also
    // end with Caps Lock on.
    EXPECT_EQ(decoded.locksChanges, c.changes);
  }
}

TEST(ScanCodeDecoder, AResyncTakesTheKernelsStateAndDropsWhatWasHalfRead) {
  ScanCodeDecoder decoder;
  // Held before the console was left; the releases went elsewhere.
  decode(decoder, leftCtrl + leftAlt + make(0x3A) + "\xe0");
  decoder.resync(locked(lock::num));
  // These bytes probe the old state piece by piece. A leftover E0 would swallow the q, a leftover
  // Alt would turn it into extended(16), and the Caps Lock toggled before the resync would make it
  // Q. The closing 3A follows an earlier one with no break between them, so it would pass for a
  // repeat if the held key were remembered.
  const Decoded decoded = decode(decoder, q + keypad8 + make(0x3A));
  EXPECT_EQ(decoded.keys, "q8");  // no Alt, no E0, Num Lock as told
  // Caps Lock was held when the keyboard went elsewhere; a new press
  // toggles it.
  EXPECT_EQ(decoded.locks, lock::num | lock::caps);
}

TEST(ScanCodeDecoder, AResyncForgetsADeadKeyLeftWaiting) {
  ScanCodeDecoder decoder;
  decoder.setKeymap(testing::keymaps::azerty);
  decode(decoder, make(0x1A));  // ^, its base typed on another console
  // The empty state means no locks and no modifiers. Had the ^ stayed, 0x12 would give ê, 0x88, in
  // place of e.
  decoder.resync({});
  EXPECT_EQ(decode(decoder, make(0x12)).keys, "e");
}

}  // namespace
}  // namespace console::linux_console
