#include "console/terminal/input/key_decoder.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pc_codes.hpp"

namespace console {
namespace {

using testing::extended;
using testing::ordinary;
// Keep this and nul above the tables that copy them: objects in one source file are initialized in
// the order they are defined.
const std::string noKey;  // not a key: every byte dropped, nothing delivered
// Built with a count because a plain "\0" literal would convert to an empty string: the conversion
// stops at the first NUL.
const std::string nul(1, '\0');

// One row is one item. The bytes must be used up entirely, and no shorter start of them may
// already be decided, so two keys in a row do not belong here; keysFrom handles those.
struct KeyCase {
  const char* name;
  // In xterm's and kitty's forms the modifier number is 1 plus the sum of Shift 1, Alt 2, Ctrl 4,
  // so `1;5D` is Ctrl (5 - 1 = 4) and `1;7P` is Ctrl+Alt (7 - 1 = 6). A hex escape in a literal
  // takes in every hex digit after it, which is why Alt+1 is written "\x1b\x31": "\x1b1" would be
  // read as a single escape.
  std::string bytes;  // what the terminal sends, in one read
  // Where modifiers combine on a function key, Alt goes before Ctrl and Ctrl before Shift: `1;6P`
  // gives the code of Ctrl+F1 and `1;7P` that of Alt+F1.
  std::string key;    // what pollKey returns for it; noKey for nothing
};

// The project's test vectors for the decoder: one key each, all bytes in
// one read. First the cursor keys: CSI, application SS3, xterm's and rxvt's
// modifier forms.
const KeyCase testVectors[] = {
    {"Down",                             "\x1b[B",         extended(80) },
    {"Down, application keys",           "\x1bOB",         extended(80) },
    {"Up",                               "\x1b[A",         extended(72) },
    {"Up, application keys",             "\x1bOA",         extended(72) },
    {"Shift+Up, xterm",                  "\x1b[1;2A",      extended(72) },
    {"Shift+Up, rxvt",                   "\x1b[a",         extended(72) },
    {"Shift+Up, xterm old form",         "\x1b[2A",        extended(72) },
    {"Ctrl+Up, xterm: no PC code",       "\x1b[1;5A",      noKey        },
    {"Ctrl+Up, rxvt: no PC code",        "\x1bOa",         noKey        },
    {"Alt+Up, xterm: no PC code",        "\x1b[1;3A",      noKey        },
    {"Alt+Up, rxvt: no PC code",         "\x1b\x1b[A",     noKey        },
    {"Ctrl+Left, xterm",                 "\x1b[1;5D",      extended(115)},
    {"Ctrl+Left, rxvt",                  "\x1bOd",         extended(115)},
    {"Ctrl+Right, xterm",                "\x1b[1;5C",      extended(116)},
    {"PgDn",                             "\x1b[6~",        extended(81) },
    {"PgUp",                             "\x1b[5~",        extended(73) },
    {"Ctrl+PgDn, xterm",                 "\x1b[6;5~",      extended(118)},
    {"Ctrl+PgDn, rxvt",                  "\x1b[6^",        extended(118)},
    {"Ctrl+PgUp, xterm",                 "\x1b[5;5~",      extended(132)},
    {"Home, xterm",                      "\x1b[H",         extended(71) },
    {"Home, application keys",           "\x1bOH",         extended(71) },
    {"Home, VT220, Linux, tmux",         "\x1b[1~",        extended(71) },
    {"Home, rxvt",                       "\x1b[7~",        extended(71) },
    {"End, xterm",                       "\x1b[F",         extended(79) },
    {"End, VT220, Linux, tmux, st",      "\x1b[4~",        extended(79) },
    {"End, rxvt",                        "\x1b[8~",        extended(79) },
    {"Ctrl+End, xterm",                  "\x1b[1;5F",      extended(117)},
    {"Ctrl+End, rxvt",                   "\x1b[8^",        extended(117)},
    {"Ctrl+Home, xterm",                 "\x1b[1;5H",      extended(119)},
    {"Ctrl+Home, rxvt",                  "\x1b[7^",        extended(119)},
    {"Shift+Home, rxvt",                 "\x1b[7$",        extended(71) },
    {"Insert",                           "\x1b[2~",        extended(82) },
    {"Delete",                           "\x1b[3~",        extended(83) },
    {"Shift+Delete, xterm",              "\x1b[3;2~",      extended(83) },
    {"Shift+Delete, rxvt",               "\x1b[3$",        extended(83) },
    {"Ctrl+Insert: no PC code",          "\x1b[2;5~",      noKey        },
 // Function keys.
    {"F1, xterm",                        "\x1bOP",         extended(59) },
    {"F1, rxvt, VT220 mode",             "\x1b[11~",       extended(59) },
    {"F1, Linux console",                "\x1b[[A",        extended(59) },
    {"F1, kitty (also st's Delete)",     "\x1b[P",         extended(59) },
    {"F5, Linux console",                "\x1b[[E",        extended(63) },
    {"F5",                               "\x1b[15~",       extended(63) },
    {"F5, explicit no modifier",         "\x1b[15;1~",     extended(63) },
    {"F3, kitty 0.27, rxvt",             "\x1b[13~",       extended(61) },
    {"F3, kitty 0.26",                   "\x1b[R",         extended(61) },
    {"F10",                              "\x1b[21~",       extended(68) },
    {"F11",                              "\x1b[23~",       extended(133)},
    {"F12",                              "\x1b[24~",       extended(134)},
    {"Shift+F1, xterm",                  "\x1b[1;2P",      extended(84) },
    {"Shift+F1, xterm old form",         "\x1bO2P",        extended(84) },
    {"Shift+F2, xterm",                  "\x1b[1;2Q",      extended(85) },
    {"Shift+F2, modifyFunctionKeys 1",   "\x1b[2Q",        extended(85) },
    {"Shift+F2, modifyFunctionKeys 3",   "\x1b[>1;2Q",     extended(85) },
    {"Shift+F3, rxvt",                   "\x1b[25~",       extended(86) },
    {"Shift+F10, rxvt",                  "\x1b[34~",       extended(93) },
    {"Shift+F10, xterm",                 "\x1b[21;2~",     extended(93) },
    {"Shift+F11, xterm",                 "\x1b[23;2~",     extended(135)},
    {"Shift+F11, rxvt",                  "\x1b[23$",       extended(135)},
    {"Ctrl+F1, xterm",                   "\x1b[1;5P",      extended(94) },
    {"Ctrl+F1, rxvt",                    "\x1b[11^",       extended(94) },
    {"Ctrl+Shift+F1: Ctrl wins",         "\x1b[1;6P",      extended(94) },
    {"Ctrl+F7, xterm",                   "\x1b[18;5~",     extended(100)},
    {"Ctrl+F7, rxvt",                    "\x1b[18^",       extended(100)},
    {"Ctrl+F8, xterm",                   "\x1b[19;5~",     extended(101)},
    {"Ctrl+F8, rxvt",                    "\x1b[19^",       extended(101)},
    {"Ctrl+F12, xterm",                  "\x1b[24;5~",     extended(138)},
    {"Ctrl+F12, rxvt",                   "\x1b[24^",       extended(138)},
    {"Alt+F1, xterm",                    "\x1b[1;3P",      extended(104)},
    {"Alt+F1, rxvt",                     "\x1b\x1b[11~",   extended(104)},
    {"Shift+Alt+F1: Alt wins",           "\x1b[1;4P",      extended(104)},
    {"Ctrl+Alt+F1: Alt wins",            "\x1b[1;7P",      extended(104)},
    {"Alt+F9, xterm",                    "\x1b[20;3~",     extended(112)},
    {"Alt+F9, rxvt",                     "\x1b\x1b[20~",   extended(112)},
    {"Alt+F10, xterm, tmux",             "\x1b[21;3~",     extended(113)},
    {"Alt+F10, rxvt",                    "\x1b\x1b[21~",   extended(113)},
    {"Alt+F12, xterm",                   "\x1b[24;3~",     extended(140)},
 // Tab, keypad, Enter, Backspace, Esc.
    {"Shift+Tab",                        "\x1b[Z",         extended(15) },
    {"Shift+Tab, Linux console",         "\x1b\t",         extended(15) },
    {"Shift+Tab, kitty",                 "\x1b[9;2u",      extended(15) },
    {"keypad 5, xterm: no PC code",      "\x1b[E",         noKey        },
    {"keypad 5, Linux: no PC code",      "\x1b[G",         noKey        },
    {"keypad Enter, application",        "\x1bOM",         ordinary(13) },
    {"keypad +, application",            "\x1bOk",         ordinary('+')},
    {"keypad 5, application",            "\x1bOu",         ordinary('5')},
    {"keypad Up, kitty",                 "\x1b[57419u",    extended(72) },
    {"keypad Enter, kitty",              "\x1b[57414u",    ordinary(13) },
    {"Enter",                            "\r",             ordinary(13) },
    {"LF: Ctrl+J, tmux keypad Enter",    "\n",             ordinary(10) },
    {"Ctrl+Enter, kitty",                "\x1b[13;5u",     ordinary(10) },
    {"Ctrl+Enter, modifyOtherKeys",      "\x1b[27;5;13~",  ordinary(10) },
    {"Shift+Enter, kitty",               "\x1b[13;2u",     ordinary(13) },
    {"Alt+Enter, kitty: no PC code",     "\x1b[13;3u",     noKey        },
    {"Alt+Enter, ESC prefix",            "\x1b\r",         noKey        },
    {"Tab",                              "\t",             ordinary(9)  },
    {"Ctrl+Tab: no PC code",             "\x1b[27;5;9~",   noKey        },
    {"Backspace (erase is DEL)",         "\x7f",           ordinary(8)  },
    {"BS: Ctrl+H, Ctrl+Backspace",       "\b",             ordinary(8)  },
    {"Ctrl+Backspace, kitty",            "\x1b[127;5u",    ordinary(127)},
    {"Alt+Backspace: no PC code",        "\x1b\x7f",       noKey        },
    {"Esc, kitty",                       "\x1b[27u",       ordinary(27) },
    {"Ctrl+Esc, kitty",                  "\x1b[27;5u",     ordinary(27) },
 // Ctrl and Alt with ordinary keys.
    {"NUL: Ctrl+2, Ctrl+Space",          nul,              extended(3)  },
    {"Ctrl+2, kitty",                    "\x1b[50;5u",     extended(3)  },
    {"Ctrl+Space, kitty",                "\x1b[32;5u",     ordinary(' ')},
    {"Ctrl+C is a key",                  "\x03",           ordinary(3)  },
    {"Ctrl+6",                           "\x1e",           ordinary(30) },
    {"Ctrl+-",                           "\x1f",           ordinary(31) },
    {"q",                                "q",              "q"          },
    {"h",                                "h",              "h"          },
    {"H",                                "H",              "H"          },
    {"Alt+q",                            "\x1bq",          extended(16) },
    {"Alt+Shift+q",                      "\x1bQ",          extended(16) },
    {"Alt+q, kitty",                     "\x1b[113;3u",    extended(16) },
    {"Ctrl+q, kitty",                    "\x1b[113;5u",    ordinary(17) },
    {"Ctrl+q, modifyOtherKeys",          "\x1b[27;5;113~", ordinary(17) },
    {"Shift+q, modifyOtherKeys",         "\x1b[27;2;81~",  "Q"          },
    {"Alt+h",                            "\x1bh",          extended(35) },
    {"Ctrl+Alt+a: Alt wins",             "\x1b\x01",       extended(30) },
    {"Alt+1",                            "\x1b\x31",       extended(120)},
    {"Alt+-",                            "\x1b-",          extended(130)},
    {"Alt+=",                            "\x1b=",          extended(131)},
    {"Alt+;: no PC code",                "\x1b;",          noKey        },
    {"Alt+Space",                        "\x1b ",          ordinary(' ')},
 // UTF-8: the code page 437 code, or nothing.
    {"a-acute (or xterm's 8-bit Alt+a)", "\xc3\xa1",       ordinary(160)},
    {"u-umlaut",                         "\xc3\xbc",       ordinary(129)},
    {"euro sign: not in code page 437",  "\xe2\x82\xac",   noKey        },
    {"Menu or Shift+F6",                 "\x1b[29~",       extended(89) },
    {"Ctrl+PrtSc, kitty",                "\x1b[57361;5u",  extended(114)},
    {"key release, kitty: ignored",      "\x1b[97;1:3u",   noKey        },
};

// Each dialect's other forms. First VT220: the editing keypad and xterm's
// VT220 keyboard.
const KeyCase dialectCases[] = {
    {"VT220 F2",                       "\x1b[12~",         extended(60) },
    {"VT220 F4",                       "\x1b[14~",         extended(62) },
    {"VT220 Help: Shift+F5",           "\x1b[28~",         extended(88) },
    {"VT220 keyboard Ctrl+F11",        "\x1b[42~",         extended(137)},
    {"VT220 keyboard Ctrl+F12",        "\x1b[43~",         extended(138)},
 // xterm and VTE: the remaining function keys and modifiers.
    {"F2, xterm",                      "\x1bOQ",           extended(60) },
    {"F4, xterm",                      "\x1bOS",           extended(62) },
    {"F6",                             "\x1b[17~",         extended(64) },
    {"F9",                             "\x1b[20~",         extended(67) },
    {"Shift+F4, xterm",                "\x1b[1;2S",        extended(87) },
    {"Ctrl+F4, xterm",                 "\x1b[1;5S",        extended(97) },
    {"Alt+F4, xterm",                  "\x1b[1;3S",        extended(107)},
    {"Shift+F4, modified SS3",         "\x1bO1;2S",        extended(87) },
    {"Ctrl+F11, xterm",                "\x1b[23;5~",       extended(137)},
    {"Shift+F12, xterm",               "\x1b[24;2~",       extended(136)},
    {"Alt+F11, xterm",                 "\x1b[23;3~",       extended(139)},
    {"Shift+End: the plain code",      "\x1b[1;2F",        extended(79) },
    {"Shift+PgDn: the plain code",     "\x1b[6;2~",        extended(81) },
    {"Ctrl+Right, modifyCursorKeys 3", "\x1b[>1;5C",       extended(116)},
    {"Ctrl+Home, VT220 form",          "\x1b[1;5~",        extended(119)},
    {"Right, application keys",        "\x1bOC",           extended(77) },
    {"End, application keys",          "\x1bOF",           extended(79) },
    {"Shift+Alt+Ctrl+F2: Alt wins",    "\x1b[1;8Q",        extended(105)},
    {"Meta bit ignored: Meta+F1",      "\x1b[1;9P",        extended(59) },
 // rxvt: shifted function keys, `$ ^ @` forms, Alt as an ESC prefix.
    {"Shift+F4, rxvt",                 "\x1b[26~",         extended(87) },
    {"Shift+F7, rxvt",                 "\x1b[31~",         extended(90) },
    {"Shift+F8, rxvt",                 "\x1b[32~",         extended(91) },
    {"Shift+F9, rxvt",                 "\x1b[33~",         extended(92) },
    {"Shift+F12, rxvt",                "\x1b[24$",         extended(136)},
    {"Ctrl+Shift+F3, rxvt: Ctrl",      "\x1b[25^",         extended(96) },
    {"Ctrl+Shift+F10, rxvt: Ctrl",     "\x1b[34^",         extended(103)},
    {"Ctrl+Shift+F11, rxvt",           "\x1b[23@",         extended(137)},
    {"Ctrl+Shift+F12, rxvt",           "\x1b[24@",         extended(138)},
    {"Ctrl+F13, xterm: no PC code",    "\x1b[25;5~",       noKey        },
    {"Shift+Alt+F3, rxvt: no code",    "\x1b\x1b[25~",     noKey        },
    {"Shift+Insert, rxvt",             "\x1b[2$",          extended(82) },
    {"Ctrl+PgUp, rxvt",                "\x1b[5^",          extended(132)},
    {"Shift+End, rxvt",                "\x1b[8$",          extended(79) },
    {"Ctrl+Shift+Home, rxvt: Ctrl",    "\x1b[7@",          extended(119)},
    {"Shift+Down, rxvt",               "\x1b[b",           extended(80) },
    {"Shift+Right, rxvt",              "\x1b[c",           extended(77) },
    {"Shift+Left, rxvt",               "\x1b[d",           extended(75) },
    {"Ctrl+Right, rxvt",               "\x1bOc",           extended(116)},
    {"Ctrl+Down, rxvt: no PC code",    "\x1bOb",           noKey        },
    {"Alt+F12, rxvt",                  "\x1b\x1b[24~",     extended(140)},
    {"Ctrl+Alt+Up, rxvt: no code",     "\x1b\x1bOa",       noKey        },
    {"Alt+PgUp, rxvt: no PC code",     "\x1b\x1b[5~",      noKey        },
    {"keypad 7, rxvt application",     "\x1bOw",           ordinary('7')},
 // The Linux console.
    {"F2, Linux console",              "\x1b[[B",          extended(60) },
    {"F3, Linux console",              "\x1b[[C",          extended(61) },
    {"F4, Linux console",              "\x1b[[D",          extended(62) },
    {"unknown Linux-style key",        "\x1b[[F",          noKey        },
 // st with its keypad in numeric mode.
    {"Insert, st",                     "\x1b[4h",          extended(82) },
    {"Shift+Insert, st",               "\x1b[4l",          extended(82) },
    {"Ctrl+End, st",                   "\x1b[J",           extended(117)},
    {"Shift+End, st",                  "\x1b[K",           extended(79) },
    {"Shift+Home, st",                 "\x1b[2J",          extended(71) },
    {"Shift+Delete, st",               "\x1b[2K",          extended(83) },
 // tmux and screen send xterm's forms.
    {"Shift+Home, tmux",               "\x1b[1;2H",        extended(71) },
    {"keypad 5, tmux: no PC code",     "\x1bOE",           noKey        },
    {"Ctrl+Tab, tmux extended keys",   "\x1b[9;5u",        noKey        },
 // xterm modifyOtherKeys: the character as Shift makes it.
    {"Ctrl+a",                         "\x1b[27;5;97~",    ordinary(1)  },
    {"Ctrl+Shift+a",                   "\x1b[27;6;65~",    ordinary(1)  },
    {"Alt+a",                          "\x1b[27;3;97~",    extended(30) },
    {"Ctrl+Alt+a",                     "\x1b[27;7;97~",    extended(30) },
    {"Shift+Enter",                    "\x1b[27;2;13~",    ordinary(13) },
    {"Ctrl+minus",                     "\x1b[27;5;45~",    ordinary(31) },
    {"Ctrl+2",                         "\x1b[27;5;50~",    extended(3)  },
    {"Ctrl+Esc",                       "\x1b[27;5;27~",    ordinary(27) },
    {"Alt+Backspace, modifyOtherKeys", "\x1b[27;3;127~",   noKey        },
    {"Shift+1",                        "\x1b[27;2;33~",    "!"          },
    {"Alt+Shift+1: Alt+1",             "\x1b[27;4;33~",    extended(120)},
    {"Ctrl+[",                         "\x1b[27;5;91~",    ordinary(27) },
 // The kitty keyboard protocol.
    {"Ctrl+a, kitty",                  "\x1b[97;5u",       ordinary(1)  },
    {"Ctrl+Shift+a, kitty",            "\x1b[97;6u",       ordinary(1)  },
    {"Alt+a, kitty",                   "\x1b[97;3u",       extended(30) },
    {"Shift+Alt+a, kitty",             "\x1b[97;4u",       extended(30) },
    {"Shift+a, kitty all keys",        "\x1b[97;2u",       "A"          },
    {"a with text, kitty",             "\x1b[97;;97u",     "a"          },
    {"Shift+3 as #, kitty",            "\x1b[51:35;2;35u", "#"          },
    {"repeat of Shift+Up, kitty",      "\x1b[1;2:2A",      extended(72) },
    {"release of Up, kitty: ignored",  "\x1b[1;1:3A",      noKey        },
    {"caps lock bit ignored, kitty",   "\x1b[97;65u",      "a"          },
    {"keypad 0, kitty",                "\x1b[57399u",      "0"          },
    {"keypad ., kitty",                "\x1b[57409u",      "."          },
    {"keypad Begin, kitty",            "\x1b[57427~",      noKey        },
    {"Shift+keypad Begin, kitty",      "\x1b[57427;2u",    "5"          },
    {"left Shift key, kitty",          "\x1b[57441u",      noKey        },
    {"Menu, kitty",                    "\x1b[57363u",      noKey        },
    {"F13, kitty",                     "\x1b[57376u",      noKey        },
    {"PrtSc, kitty: no PC code",       "\x1b[57361u",      noKey        },
    {"u-umlaut, kitty",                "\x1b[252u",        ordinary(129)},
    {"Ctrl+u-umlaut: no PC code",      "\x1b[252;5u",      noKey        },
 // ESC forms of Alt that double as string introducers.
    {"Alt+^",                          "\x1b^",            extended(125)},
    {"Alt+Shift+X",                    "\x1bX",            extended(45) },
};

// Input that is not a key, swallowed whole.
struct NotAKeyCase {
  const char* name;
  // Must be one item from start to end. Bytes left unused would be decoded next and could be typed
  // as keys.
  std::string bytes;
};
const NotAKeyCase notKeys[] = {
    {"unknown sequence",              "\x1b[99~"                        },
    {"unknown sequence ending in Q",  "\x1b[5;5;5Q"                     },
    {"unknown private sequence in Q", "\x1b[?5Q"                        },
    {"unknown SS3 key",               "\x1bOZ"                          },
    {"focus in",                      "\x1b[I"                          },
    {"focus out",                     "\x1b[O"                          },
    {"paste end",                     "\x1b[201~"                       },
    {"X10 mouse press",               "\x1b[M %#"                       },
    {"SGR mouse press",               "\x1b[<0;5;3M"                    },
    {"SGR mouse release",             "\x1b[<0;5;3m"                    },
    {"urxvt mouse",                   "\x1b[32;5;3M"                    },
    {"cursor position report",        "\x1b[12;30R"                     },
    {"extended cursor position",      "\x1b[?1;1;1R"                    },
    {"primary device attributes",     "\x1b[?64;1;2;6;9;15;22c"         },
    {"secondary device attributes",   "\x1b[>41;379;0c"                 },
    {"device status",                 "\x1b[0n"                         },
    {"mode report",                   "\x1b[?2004;2$y"                  },
    {"ANSI mode report",              "\x1b[4;2$y"                      },
    {"kitty flags reply",             "\x1b[?1u"                        },
    {"window size report",            "\x1b[8;24;80t"                   },
    {"modify keys report",            "\x1b[>4;0m"                      },
    {"OSC colour reply, BEL",         "\x1b]11;rgb:ffff/ffff/ffff\a"    },
    {"OSC colour reply, ST",          "\x1b]11;rgb:0000/0000/0000\x1b\\"},
    {"XTVERSION reply",               "\x1bP>|XTerm(379)\x1b\\"         },
    {"DECRQSS reply",                 "\x1bP1$r0m\x1b\\"                },
    {"kitty graphics reply",          "\x1b_Gi=31;OK\x1b\\"             },
    {"C1 control as UTF-8",           "\xc2\x9b"                        },
    {"raw 8-bit byte",                "\x9b"                            },
    {"stray continuation byte",       "\x80"                            },
    {"overlong UTF-8",                "\xe0\x80\xaf"                    },
    {"UTF-16 surrogate in UTF-8",     "\xed\xa0\x80"                    },
    {"Alt with a non-ASCII letter",   "\x1b\xc3\xbc"                    },
};

// Every proper prefix waits for more; the whole is decided at once, and
// silence does not change the decision.
void expectDecodes(std::string_view bytes, const std::string& key) {
  // For `ESC [ B` this tries `ESC` and `ESC [`, and both must wait. An item of one byte has no
  // proper prefix, so the loop does not run for it.
  for (std::size_t n = 1; n < bytes.size(); ++n) {
    // The default Decoded is the answer that asks for more: no key and no bytes used. The prefixes
    // are tried with quiet false only, because silence settles many of them, as
    // UnfinishedItemsAreSettledWhenQuiet shows.
    EXPECT_EQ(decodeKey(bytes.substr(0, n), false), Decoded{})
        << "decided after " << n << " bytes";
  }
  // The empty string marks a dropped item, so a row that expects a key has to give a string that
  // is not empty.
  const Decoded::Kind kind =
      key.empty() ? Decoded::Kind::notAKey : Decoded::Kind::key;
  // The used count must cover the whole input. A smaller count would leave the tail of a sequence
  // behind, to be read as typed characters.
  const Decoded expected{kind, key, bytes.size()};
  EXPECT_EQ(decodeKey(bytes, false), expected);
  // A complete item gives the same answer after silence, so a caller may set quiet late without
  // changing a key that has already arrived whole.
  EXPECT_EQ(decodeKey(bytes, true), expected);
}

// The checks are EXPECTs, so one failing row does not hide the rows after it, and the trace names
// the row that failed.
TEST(KeyDecoder, DecodesEachTestVectorAndWaitsOnEveryPrefix) {
  for (const KeyCase& c : testVectors) {
    SCOPED_TRACE(c.name);
    expectDecodes(c.bytes, c.key);
  }
}

// The rows meet the same demands as testVectors; a new sequence can go into either table without a
// change to the check.
TEST(KeyDecoder, DecodesEachDialectAndWaitsOnEveryPrefix) {
  for (const KeyCase& c : dialectCases) {
    SCOPED_TRACE(c.name);
    expectDecodes(c.bytes, c.key);
  }
}

// Passing noKey for each row makes expectDecodes demand a dropped item that uses all the bytes, so
// both a key and a partial drop fail.
TEST(KeyDecoder, DropsWhatIsNotAKeyWholeAndWaitsOnEveryPrefix) {
  for (const NotAKeyCase& c : notKeys) {
    SCOPED_TRACE(c.name);
    expectDecodes(c.bytes, noKey);
  }
}

// Feeds the bytes the way the console does: after each arrival every
// complete item is decoded; an arrival followed by silence then has its
// unfinished rest decoded with quiet set. Returns the keys in order.
struct Arrival {
  // What one read delivers. It may end in the middle of a sequence or hold several keys.
  std::string bytes;
  // True means the escape timeout passes before the next arrival, so an unfinished rest is
  // settled. False means the next bytes come in time to complete it. The last arrival of a call
  // needs true if its bytes may end unfinished, because keysFrom expects nothing left over.
  bool thenQuiet = true;
};
std::vector<std::string> keysFrom(const std::vector<Arrival>& arrivals,
                                  KeyDecoderSettings settings = {}) {
  // The settings are taken by value because the skip state in them changes as the bytes are read;
  // the caller's settings stay as they were, so one object can serve several calls.
  std::vector<std::string> keys;
  // Holds what has arrived and is not yet decided. It outlives the single arrival, which is how a
  // sequence split over two reads becomes whole again.
  std::string pending;
  for (const Arrival& arrival : arrivals) {
    pending += arrival.bytes;
    // The first pass takes what is complete as the bytes arrive, the second what silence settles.
    // For a lone ESC the first pass waits and the second returns the Esc key. When thenQuiet is
    // false the second pass repeats the first and changes nothing.
    for (bool quiet : {false, arrival.thenQuiet}) {
      while (!pending.empty()) {
        // The decoder sees all pending bytes, not just the next item, and reports through `used`
        // where the item ends.
        const Decoded d = decodeKey(pending, quiet, settings);
        // Waiting is allowed only while more may come. Once the terminal is quiet each pending
        // byte must be settled, otherwise an unfinished sequence would block the keys behind it.
        if (d.kind == Decoded::Kind::needMore) {
          EXPECT_FALSE(quiet) << "no progress when quiet";
          break;
        }
        // A decision has to use at least one byte for the loop to move on, and it cannot use more
        // than there are.
        EXPECT_GE(d.used, 1u);
        EXPECT_LE(d.used, pending.size());
        // A dropped item adds no key, but its bytes are removed below just like those of a key.
        if (d.kind == Decoded::Kind::key) keys.push_back(d.key);
        pending.erase(0, d.used);
        // A sequence that outgrows the bound is given up in pieces. Its kind goes into the next
        // call, which then knows that the bytes at the front continue that sequence and are not
        // typed text. The value is set after each decision, so it also ends the skip when an item
        // reports no cut.
        settings.skipping = d.cut;
      }
      // A terminal gone quiet sends no more of a cut sequence.
      if (quiet && pending.empty()) settings.skipping = CutItem::none;
    }
  }
  // Catches bytes that were neither decoded nor dropped, which a comparison of the keys alone
  // would miss.
  EXPECT_EQ(pending, "") << "left over";
  return keys;
}
using Keys = std::vector<std::string>;

TEST(KeyDecoder, LoneEscIsEscOnlyOnceTheTerminalIsQuiet) {
  // One ESC may be the key itself or the start of `ESC [ A`, of `ESC q` or of a string reply, and
  // the bytes do not tell which. Silence is what decides.
  EXPECT_EQ(decodeKey("\x1b", false), Decoded{});
  // The parentheses are for the preprocessor: braces do not protect commas in a macro argument, so
  // without them EXPECT_EQ would see too many arguments.
  EXPECT_EQ(decodeKey("\x1b", true), (Decoded{Decoded::Kind::key, "\x1b", 1}));
  // `ESC ESC ESC` is Alt+Esc (nothing) and then a lone Esc.
  EXPECT_EQ(keysFrom({{"\x1b\x1b\x1b"}}), Keys{"\x1b"});
}

TEST(KeyDecoder, EscAndALetterTogetherAreAltNeverEscThenTheLetter) {
  // q quits: bytes that came together must not be split into Esc and q.
  for (bool quiet : {false, true}) {
    // Both bytes are used at once and quiet makes no difference, so the pair cannot come apart
    // through a badly timed call.
    EXPECT_EQ(decodeKey("\x1bq", quiet),
              (Decoded{Decoded::Kind::key, extended(16), 2}));
  }
  // Four bytes in one read: the first decision uses two, and the second starts cleanly at the next
  // ESC.
  EXPECT_EQ(keysFrom({{"\x1bq\x1bq"}}), (Keys{extended(16), extended(16)}));
  // With silence between them they are two keys.
  EXPECT_EQ(keysFrom({{"\x1b"}, {"q"}}), (Keys{"\x1b", "q"}));
}

TEST(KeyDecoder, RxvtAltF10SplitBySilenceIsEscThenF10) {
  const std::string altF10 = "\x1b\x1b[21~";
  // All six bytes arrive together, so the leading ESC is read as the Alt prefix of the F10
  // sequence behind it, giving Alt+F10 (113) and not F10 (68).
  EXPECT_EQ(keysFrom({{altF10}}), Keys{extended(113)});
  // Split but without silence between the parts: still one key.
  EXPECT_EQ(keysFrom({
                {altF10.substr(0, 1), false},
                {altF10.substr(1)         }
  }),
            Keys{extended(113)});
  // The documented cost of the escape timeout: the first ESC is taken as
  // the Esc key once the terminal has been quiet, and F10 follows.
  EXPECT_EQ(keysFrom({{altF10.substr(0, 1)}, {altF10.substr(1)}}),
            (Keys{"\x1b", extended(68)}));
}

TEST(KeyDecoder, UnfinishedItemsAreSettledWhenQuiet) {
  struct Case {
    // The bytes that are pending when the terminal goes quiet. The rows have no name, so these
    // bytes also serve as the trace.
    std::string bytes;
    // Its last number is how many bytes are used, which can be fewer than were given; the rest is
    // then decoded as input of its own.
    Decoded decoded;
  };
  // A string counts as a reply once its header is complete. `ESC ]11;rgb:ff` has its number and
  // semicolon, so all 11 bytes are dropped. `ESC ]11` has no semicolon yet, so only the 2 bytes of
  // Alt+] are used and the two digits remain as typed characters. `ESC P1$` is likewise Alt+P,
  // because the `r` that completes the header has not come.
  const Case cases[] = {
  // ESC and a string introducer or a CSI/SS3 start, alone: Alt keys.
      {"\x1b\x1b",       {Decoded::Kind::notAKey, "", 2}      }, // Alt+Esc
      {"\x1b[",          {Decoded::Kind::notAKey, "", 2}      }, // Alt+[
      {"\x1bO",          {Decoded::Kind::key, extended(24), 2}}, // Alt+O
      {"\x1bP",          {Decoded::Kind::key, extended(25), 2}}, // Alt+P
      {"\x1b]",          {Decoded::Kind::notAKey, "", 2}      }, // Alt+]
  // Sequences cut short.
      {"\x1b[1;",        {Decoded::Kind::notAKey, "", 4}      },
      {"\x1b[[",         {Decoded::Kind::notAKey, "", 3}      },
      {"\x1b[M ",        {Decoded::Kind::notAKey, "", 4}      },
      {"\x1bO",          {Decoded::Kind::key, extended(24), 2}},
      {"\x1bO1;",        {Decoded::Kind::notAKey, "", 4}      },
      {"\x1b\x1b[",      {Decoded::Kind::notAKey, "", 3}      },
      {"\xe2\x82",       {Decoded::Kind::notAKey, "", 2}      },
      {"\x1b]11;rgb:ff", {Decoded::Kind::notAKey, "", 11}     },
      {"\x1b]11",        {Decoded::Kind::notAKey, "", 2}      }, // Alt+]
      {"\x1bP1$",        {Decoded::Kind::key, extended(25), 2}}, // Alt+P
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Before silence each of these must wait, even one such as `ESC O` that has a meaning as an
    // Alt key, because the next byte may turn it into a longer sequence.
    EXPECT_EQ(decodeKey(c.bytes, false), Decoded{});
    EXPECT_EQ(decodeKey(c.bytes, true), c.decoded);
  }
}

TEST(KeyDecoder, OverlongSequenceIsDroppedWholeAtTheBound) {
  struct Case {
    // Enough of the sequence to settle its kind: for the strings this includes the header, without
    // which they would be read as Alt keys.
    std::string start;
    // The kind has to be remembered because the kinds end differently: a control sequence at its
    // final byte, an OSC string at BEL or ST, any other string at ST.
    CutItem cut;
  };
  const Case cases[] = {
      {"\x1b[",     CutItem::controlSequence},
      {"\x1b\x1b[", CutItem::controlSequence},
      {"\x1b]52;",  CutItem::oscString      },
      {"\x1bP1$r",  CutItem::string         },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // Pads to exactly 256 bytes with a digit, which is a parameter in a control sequence and plain
    // body in a string, so the padding ends neither. After `ESC [`, 254 digits are added.
    const std::string full = c.start + std::string(256 - c.start.size(), '1');
    ASSERT_EQ(full.size(), 256u);
    // 256 bytes are still within the bound: the next byte could be the one that ends the sequence,
    // so the decoder goes on waiting.
    EXPECT_EQ(decodeKey(full, false), Decoded{});
    // After silence nothing more of the sequence is expected, so it is dropped with no cut to
    // carry on.
    EXPECT_EQ(decodeKey(full, true),
              (Decoded{Decoded::Kind::notAKey, "", 256, CutItem::none}));
    // At 257 bytes the decoder gives up without waiting for silence. It uses the first 256 and
    // reports the kind that was cut; the last byte is left for the next call, which skips it.
    EXPECT_EQ(decodeKey(full + "1", false),
              (Decoded{Decoded::Kind::notAKey, "", 256, c.cut}));
  }
  // The rest of a cut sequence is dropped as it arrives, however it is
  // split, and never typed: a clipboard reply full of Q would quit.
  const std::string longReply = "\x1b]52;c;" + std::string(1000, 'Q');
  // The reply is 1007 bytes long. The first arrival brings 300: 256 are cut off and the other 44
  // are skipped. The third ends in an ESC that may start ST or a new key, so it has to be held
  // until the backslash of the fourth completes ST. The Down key after it must then come through.
  EXPECT_EQ(keysFrom({
                {longReply.substr(0,   300), false},
                {longReply.substr(300,               500), false},
                {longReply.substr(800) + "\x1b", false},
                {"\\\x1b[B"              }
  }),
            Keys{extended(80)});
  // Here the whole reply and the q arrive in one read: the skip has to stop right after the BEL
  // and leave the q to be typed.
  EXPECT_EQ(keysFrom({{longReply + "\a" + "q"}}), Keys{"q"});
  const std::string longCsi = "\x1b[" + std::string(600, '7');
  // The skip runs through the parameters up to the final byte, so the Q is swallowed as the end of
  // the sequence and the d after it is the first typed key.
  EXPECT_EQ(keysFrom({
                {longCsi, false},
                {"7;5Qd"      }
  }),
            Keys{"d"});
  // Silence ends the skip: what comes next is typed again.
  EXPECT_EQ(keysFrom({
                {longCsi, true},
                {"Q"      }
  }),
            Keys{"Q"});
  // Keys after a long but bounded reply still arrive.
  const std::string reply = "\x1b]52;c;" + std::string(240, 'Q') + "\a";
  // The reply has 7 + 240 + 1 = 248 bytes, which is under 256, so it is dropped as one finished
  // item and no skip begins.
  EXPECT_EQ(keysFrom({{reply + "\x1b[B"}}), Keys{extended(80)});
}

TEST(KeyDecoder, EraseCharacterDecidesWhichByteIsBackspace) {
  // The first setting is the byte the terminal sends for Backspace. DEL gives the same results for
  // 0x7F and 0x08 as the default settings do in testVectors.
  const KeyDecoderSettings delErases{0x7F};
  const KeyDecoderSettings bsErases{0x08};
  // When DEL erases, 0x08 gives a Backspace as well, so both bytes give the same key.
  EXPECT_EQ(keysFrom({{"\x7f\b"}}, delErases), (Keys{"\b", "\b"}));
  // When BS erases, the bytes differ: 0x08 is Backspace, and 0x7F gives code 127, the one
  // testVectors expects for Ctrl+Backspace.
  EXPECT_EQ(keysFrom({{"\b\x7f"}}, bsErases), (Keys{"\b", ordinary(127)}));
  // An erase character that is neither counts as DEL.
  EXPECT_EQ(keysFrom({{"\x7f"}}, KeyDecoderSettings{0}), Keys{"\b"});
  // Alt+Backspace has no PC code whichever byte it is.
  EXPECT_EQ(keysFrom({{"\x1b\x7f\x1b\b"}}, bsErases), Keys{});
}

// Mouse reports, as a terminal sends them for a cell (1-based) in each
// encoding another program may have left on.
std::string mouseX10(int button, int column, int row, bool wrapped) {
  // Past 223 xterm sends 0; other terminals let the byte wrap.
  const auto value = [wrapped](int v) {
    return static_cast<char>(v + 32 <= 255 ? v + 32 : wrapped ? v + 32 : 0);
  };
  return std::string("\x1b[M") + value(button) + value(column) + value(row);
}
std::string mouseUtf8(int button, int column, int row) {  // mode 1005
  std::string report = "\x1b[M";
  for (const int v : {button + 32, column + 32, row + 32}) {
    if (v < 0x80) {
      report += static_cast<char>(v);
    } else {
      report += static_cast<char>(0xC0 | (v >> 6));
      report += static_cast<char>(0x80 | (v & 0x3F));
    }
  }
  return report;
}
std::string mouseSgr(int button, int column, int row, bool release) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) +
         ";" + std::to_string(row) + (release ? "m" : "M");
}
std::string mouseUrxvt(int button, int column, int row) {  // mode 1015
  return "\x1b[" + std::to_string(button + 32) + ";" + std::to_string(column) +
         ";" + std::to_string(row) + "M";
}

// Every report is one item, dropped whole, whatever the cell of every
// terminal size the viewer takes (up to 1024x512), and whatever follows:
// the next report, a key's sequence, or (but for X10 from 162 columns on,
// which reads there as mode 1005 does) a typed key.
TEST(KeyDecoder, MouseReportsAreDroppedWholeAtEveryCell) {
  const auto expectReport = [](const std::string& report,
                               std::string_view after, int column, int row) {
    const Decoded decoded = decodeKey(report + std::string(after), false);
    if (decoded != Decoded{Decoded::Kind::notAKey, "", report.size()}) {
      ADD_FAILURE() << "at column " << column << ", row " << row << " ("
                    << report.size() << " bytes): "
                    << (decoded.kind == Decoded::Kind::key ? "a key"
                                                           : "not whole")
                    << " of " << decoded.used << " bytes";
      return false;
    }
    return true;
  };
  bool allWhole = true;
  for (int column = 1; column <= 1024 && allWhole; ++column) {
    for (int row = 1; row <= 512 && allWhole; ++row) {
      for (const int button : {0, 35, 65}) {
        allWhole =
            expectReport(mouseUtf8(button, column, row), "q", column, row) &&
            expectReport(mouseUtf8(button, column, row), "\x1b[B", column,
                         row) &&
            expectReport(mouseSgr(button, column, row, false), "q", column,
                         row) &&
            expectReport(mouseSgr(button, column, row, true), "q", column,
                         row) &&
            expectReport(mouseUrxvt(button, column, row), "q", column, row);
        for (const bool wrapped : {false, true}) {
          const std::string x10 = mouseX10(button, column, row, wrapped);
          allWhole = allWhole && expectReport(x10, "\x1b[B", column, row) &&
                     expectReport(x10, x10, column, row) &&
                     (column >= 162 || expectReport(x10, "q", column, row));
        }
      }
    }
  }
  // Split anywhere, with the terminal quiet or not between the parts, a
  // report still types nothing.
  for (const std::string& report :
       {mouseUtf8(0, 100, 49), mouseUtf8(0, 1024, 512), mouseUtf8(32, 2, 300),
        mouseX10(0, 200, 100, false), mouseX10(0, 5, 3, false)}) {
    SCOPED_TRACE(report.size());
    for (std::size_t cut = 1; cut < report.size(); ++cut) {
      EXPECT_EQ(
          keysFrom({
              {report.substr(0, cut), false},
              {report.substr(cut) + "\x1b[B"         }
      }),
          Keys{extended(80)});
    }
    EXPECT_EQ(keysFrom({{report}}), Keys{});
  }
}

TEST(KeyDecoder, MouseReportIsSwallowedWholeWhateverItsBytes) {
  // The three X10 bytes are raw values, not characters: an ESC or UTF-8
  // lead byte among them belongs to the report.
  EXPECT_EQ(keysFrom({{"\x1b[M\xff\xc3\x9bq"}}), Keys{"q"});
  EXPECT_EQ(keysFrom({{"\x1b[M \x1b#q"}}), Keys{"q"});
  EXPECT_EQ(keysFrom({{"\x1b[M %#\x1b[M#%#\x1b[<0;5;3M\x1b[<0;5;3mq"}}),
            Keys{"q"});
  // Mode 1005 past column 95: one byte longer than X10's report, and its
  // last byte (here Q, row 49) no key.
  EXPECT_EQ(keysFrom({{"\x1b[M \xc2\x84Q\x1b[M#\xc2\x84Qd"}}), Keys{"d"});
}

// A bracketed paste (the terminal marks its start and end) types nothing,
// whatever it holds and however it is cut; what follows it is typed.
TEST(KeyDecoder, APasteIsDroppedWhole) {
  const std::string start = "\x1b[200~";
  const std::string end = "\x1b[201~";
  const std::string text = "quit\r\x1b[6~d\x1b[200~u\x1b\x1b[21~e";
  const std::string paste = start + text + end;
  EXPECT_EQ(keysFrom({{paste + "d"}}), Keys{"d"});
  for (std::size_t cut = 1; cut < paste.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(keysFrom({
                  {paste.substr(0, cut), false},
                  {paste.substr(cut) + "d"        }
    }),
              Keys{"d"});
  }
  // One whose end never comes ends when the terminal goes quiet.
  EXPECT_EQ(keysFrom({{start + "qqq"}, {"d"}}), Keys{"d"});
  // The end marker alone is no key either.
  EXPECT_EQ(keysFrom({{end + "d"}}), Keys{"d"});
}

// However long, a paste is skipped in as many items as it came in reads,
// not one for each byte or each 256.
TEST(KeyDecoder, APasteCostsAnItemARead) {
  std::string pending = "\x1b[200~";
  KeyDecoderSettings settings;
  int items = 0;
  for (int read = 0; read < 1000; ++read) {
    pending += std::string(4096, read % 2 == 0 ? 'q' : '\x1b');
    for (Decoded d = decodeKey(pending, false, settings);
         d.kind != Decoded::Kind::needMore;
         d = decodeKey(pending, false, settings)) {
      ++items;
      pending.erase(0, d.used);
      settings.skipping = d.cut;
    }
  }
  EXPECT_LE(items, 1001);
  EXPECT_EQ(settings.skipping, CutItem::paste);
}

// UTF-8 that types nothing is dropped a run at a time, however it is
// broken, and the characters among it that do type still do, in order.
TEST(KeyDecoder, WhatTypesNothingIsDroppedARunAtATime) {
  for (const std::string unit : {"\x9b", "\xc3", "\xc2\x85", "\xe2\x94\x81",
                                 "\xff\xc3", "\xed\xa0\x80"}) {
    SCOPED_TRACE(unit.size());
    std::string flood;
    while (flood.size() < 100'000)
      flood += unit;
    std::size_t items = 0;
    KeyDecoderSettings settings;
    std::string_view pending = flood;
    while (!pending.empty()) {
      const Decoded d = decodeKey(pending, true, settings);
      ASSERT_EQ(d.kind, Decoded::Kind::notAKey);
      pending.remove_prefix(d.used);
      ++items;
    }
    EXPECT_LE(items, flood.size() / 200);
  }
  EXPECT_EQ(keysFrom({{"\x9b\xc3\xc3\xa9\xc2\x85\xff\xc3\xbcq"}}),
            (Keys{ordinary(0x82), ordinary(0x81), "q"}));
}

TEST(KeyDecoder, SeveralKeysInOneReadComeOneAfterAnother) {
  // The 21 bytes split into 3, 1, 3, 2, 6, 1, 4 and 1. Each item starts where the one before it
  // ended, so a used count that is off by one would garble the keys that follow it.
  EXPECT_EQ(keysFrom({{"\x1b[Aq\x1bOB\xc3\xbc\x1b[1;5F\r\x1b[6~h"}}),
            (Keys{extended(72), "q", extended(80), ordinary(129), extended(117),
                  "\r", extended(81), "h"}));
}

TEST(KeyDecoder, BrokenSequenceIsDroppedAndWhatCutItIsRead) {
  // A control byte inside a sequence ends it: an ESC starts the next one,
  // any other control is a key.
  EXPECT_EQ(keysFrom({{"\x1b[1;\x1b[B"}}), Keys{extended(80)});
  // Four bytes are dropped and the CR stays for the next decision, where it is Enter. The broken
  // sequence must not take with it the byte that ended it.
  EXPECT_EQ(keysFrom({{"\x1b[1;\r"}}), Keys{"\r"});
  // `ESC O` is also Alt+O, so when a control byte cuts it short it gives that key, while `ESC [1;`
  // above has no such meaning and is dropped.
  EXPECT_EQ(keysFrom({{"\x1bO\r"}}), (Keys{extended(24), "\r"}));
  // E2 82 needs a third byte in the range 80 to BF. The q is not one, so the two bytes are dropped
  // together and the q is read as a key.
  EXPECT_EQ(keysFrom({{"\xe2\x82q"}}), Keys{"q"});
}

TEST(KeyDecoder, StringsAreSwallowedUpToTheirTerminator) {
  // The OSC body holds letters that would be keys by themselves, such as r, g and b. Nothing
  // before the BEL may reach the result, and the q directly after it must.
  EXPECT_EQ(keysFrom({{"\x1b]11;rgb:ffff/ffff/ffff\aq"}}), Keys{"q"});
  // ST is two bytes, ESC and a backslash. Both belong to the string, so neither an Esc key nor a
  // typed backslash may appear before the q.
  EXPECT_EQ(keysFrom({{"\x1bP>|tmux 3.3a\x1b\\q"}}), Keys{"q"});
  // BEL ends only OSC; in DCS it is part of the body.
  EXPECT_EQ(keysFrom({{"\x1bP1$r\aq\x1b\\h"}}), Keys{"h"});
  // 0x9C is a UTF-8 continuation byte (here of U+00DC), not ST.
  EXPECT_EQ(keysFrom({{"\x1b]2;\xc3\x9cq\aH"}}), Keys{"H"});
  // An ESC that does not start ST cuts the string and starts a key.
  EXPECT_EQ(keysFrom({{"\x1b]11;rgb:ff\x1b[A"}}), Keys{extended(72)});
  // CAN cancels it.
  EXPECT_EQ(keysFrom({{"\x1b]11;rgb:ff\x18q"}}), Keys{"q"});
  // A string split across reads is still one string.
  EXPECT_EQ(keysFrom({
                {"\x1b]11;rgb:ff", false},
                {"ff\x1b",                false},
                {"\\q"}
  }),
            Keys{"q"});
  // Without a reply's header these are Alt keys, and what follows is typed.
  EXPECT_EQ(keysFrom({{"\x1b]x"}}), Keys{"x"});
  // `ESC P` begins a reply only with a header such as the `1$r` or `>|` used above. A q is no such
  // header, so this is Alt+P and a typed q, and a user's keys do not vanish into a string that has
  // no end.
  EXPECT_EQ(keysFrom({{"\x1bPq"}}), (Keys{extended(25), "q"}));
  // The kitty reply among notKeys has a G after `ESC _`. With an a in its place this is Alt+_,
  // which shares code 130 with Alt+- because Shift does not change an Alt code.
  EXPECT_EQ(keysFrom({{"\x1b_a"}}), (Keys{extended(130), "a"}));
}

}  // namespace
}  // namespace console
