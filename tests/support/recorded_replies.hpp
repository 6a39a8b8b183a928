#pragma once
// What real terminals answer to the probe, byte for byte. The rows marked
// "recorded" were recorded here with scripts/record-replies (Debian 12's
// packages); the others are read off the terminal's source, as each says.

#include <string>

#include "console/terminal/probe/capabilities.hpp"

namespace console::testing {

namespace replies {

inline const std::string xterm =
    "\x1bP>|XTerm(379)\x1b\\"
    "\x1b[>41;379;0c"
    "\x1b[?2026;0$y"
    "\x1bP1$r0;48:2::1:2:3m\x1b\\"
    "\x1b[0n"
    "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
inline const std::string vte =
    "\x1b[>65;7006;1c"
    "\x1b[?2026;4$y"
    "\x1bP0$r\x1b\\"
    "\x1b[0n"
    "\x1b[?65;1;9c";
inline const std::string kitty =
    "\x1bP>|kitty(0.26.5)\x1b\\"
    "\x1b[>1;4000;26c"
    "\x1b[?2026;2$y"
    "\x1b[?0u"
    "\x1bP1$r48:2:1:2:3m\x1b\\"
    "\x1b[0n"
    "\x1b[?62;c";
inline const std::string alacritty = "\x1b[>0;1700;1c\x1b[0n\x1b[?6c";
inline const std::string st = "\x1b[?6c";
inline const std::string urxvt =
    "\x1b[>85;95;0c\x1b[?2026;0$y\x1b[0n\x1b[?1;2c";
// Konsole's reportVersion, reportSecondaryAttributes, reportStatus and
// reportTerminalType; DECRQM and DECRQSS it does not answer.
inline const std::string konsole22 =
    "\x1bP>|Konsole 22.12.3\x1b\\\x1b[>1;115;0c\x1b[0n\x1b[?62;1;4c";
// The same, and handleKittyKeyboardQuery, added in 2026.
inline const std::string konsole26 =
    "\x1bP>|Konsole 26.08.0\x1b\\\x1b[>1;115;0c\x1b[?0u\x1b[0n\x1b[?62;1;4c";
inline const std::string tmux =
    "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[0n\x1b[?1;2c";
inline const std::string screen = "\x1b[>83;40900;0c\x1b[0n\x1b[?1;2c";
// status_report and respond_ID; the parser drops every other question:
// `CSI >` and `CSI ? u` as unknown, DECRQM by its `$`, DCS whole.
inline const std::string linuxConsole = "\x1b[0n\x1b[?6c";
inline const std::string onlyPrimary = "\x1b[?1;2c";

}  // namespace replies

struct RecordedReplies {
  const char* terminal;
  const std::string& bytes;  // everything it sent, in one read
  Capabilities expected;
};

inline constexpr Capabilities fullPicture{};  // 24-bit colour, no extras

inline const RecordedReplies recordedReplies[] = {
    {"xterm 379, recorded",                replies::xterm,       fullPicture},
    {"VTE 0.70.6 (in sakura), recorded",   replies::vte,         fullPicture},
    {"kitty 0.26.5, recorded",
     replies::kitty,
     {.synchronizedOutput = true, .kittyKeyboard = true}                    },
    {"alacritty 0.11.0, recorded",         replies::alacritty,   fullPicture},
    {"st 0.9, recorded",                   replies::st,          fullPicture},
    {"rxvt-unicode 9.30, recorded",        replies::urxvt,       fullPicture},
    {"Konsole 22.12.3, from its source",   replies::konsole22,   fullPicture},
    {"Konsole 26.08, from its source",
     replies::konsole26,
     {.kittyKeyboard = true}                                                },
    {"tmux 3.3a, recorded",                replies::tmux,        fullPicture},
    {"GNU screen 4.9.0 in tmux, recorded",
     replies::screen,
     {.colours = ColourDepth::indexed256}                                   },
    {"Linux console, from its vt.c",
     replies::linuxConsole,
     {.colours = ColourDepth::indexed16, .linuxConsole = true}              },
    {"a terminal that answers only DA1",   replies::onlyPrimary, fullPicture},
};

}  // namespace console::testing
