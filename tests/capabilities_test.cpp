/*
 * Pins down how a terminal's answers to the probe become the capabilities the console relies on.
 * Raw reply bytes go through repliesTo, and the result is put to capabilitiesOf or to one of the
 * single questions, such as colourDepthOf and isLinuxConsole. Recorded terminals check the whole
 * outcome at once, while the tables of handwritten replies vary one answer at a time. The last
 * test goes the other way, from capabilities to the bytes sent at start and exit.
 */
#include "console/terminal/probe/capabilities.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/probe_reading.hpp"
#include "tests/support/recorded_replies.hpp"

namespace console {
namespace {

using testing::recordedReplies;
using testing::repliesTo;

// Compares the whole Capabilities value, so a change to any one rule shows up here for the
// recorded terminals it touches.
TEST(Capabilities, OfEachRecordedTerminal) {
  for (const auto& recorded : recordedReplies) {
    SCOPED_TRACE(recorded.terminal);
    EXPECT_EQ(capabilitiesOf(repliesTo(recorded.bytes)), recorded.expected);
  }
}

TEST(Capabilities, WithoutAnyAnswerTheFullPictureAndNoExtras) {
  EXPECT_EQ(capabilitiesOf(TerminalReplies{}), Capabilities{});
  // The comparison above would still hold if the defaults themselves changed, so each default is
  // also checked by name. Silence means 24-bit colour, with the three extras off.
  EXPECT_EQ(Capabilities{}.colours, ColourDepth::trueColour);
  EXPECT_FALSE(Capabilities{}.synchronizedOutput);
  EXPECT_FALSE(Capabilities{}.kittyKeyboard);
  EXPECT_FALSE(Capabilities{}.linuxConsole);
}

struct DepthCase {
  const char* name;
  // The bytes as the terminal sends them. In a new row, take care that the character after \x1b is
  // not a hex digit, since the escape would swallow it.
  std::string replies;
  // The probe sets background 1, 2, 3, and the depth follows from what comes back. The same three
  // numbers mean trueColour, other 24-bit numbers or 48;5 mean indexed256, and a report without an
  // extended background means indexed16. A refused request counts as no answer and stays at
  // trueColour. In 48;2;1;2;3;4 only three numbers after the 2 belong to the colour; the 4 is a
  // separate attribute. GNU screen's DA2 answer outranks the report, so even an exact 1:2:3 gives
  // indexed256 there.
  ColourDepth depth;
};

// What the SGR read back says about the colour the probe set, in the forms
// terminals report it, and what the terminal's kind says.
const DepthCase depthCases[] = {
    {"colon form with an empty colour space (xterm)",
     "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?1;2c",                                                          ColourDepth::trueColour},
    {"colon form without a colour space (kitty)",
     "\x1bP1$r48:2:1:2:3m\x1b\\\x1b[?1;2c",                                                             ColourDepth::trueColour},
    {"colon form with colour space 0",                         "\x1bP1$r48:2:0:1:2:3m\x1b\\\x1b[?1;2c",
     ColourDepth::trueColour                                                                                                   },
    {"semicolon form, among other attributes",
     "\x1bP1$r0;1;48;2;1;2;3;4m\x1b\\\x1b[?1;2c",                                                       ColourDepth::trueColour},
    {"rounded to another 24-bit colour",
     "\x1bP1$r0;48:2::0:0:0m\x1b\\\x1b[?1;2c",                                                          ColourDepth::indexed256},
    {"rounded to an index of the 256, semicolons",
     "\x1bP1$r0;48;5;16m\x1b\\\x1b[?1;2c",                                                              ColourDepth::indexed256},
    {"rounded to an index of the 256, colons",
     "\x1bP1$r0;48:5:16m\x1b\\\x1b[?1;2c",                                                              ColourDepth::indexed256},
    {"rounded to one of the sixteen",                          "\x1bP1$r0;40m\x1b\\\x1b[?1;2c",
     ColourDepth::indexed16                                                                                                    },
    {"rounded to a bright one of the sixteen",                 "\x1bP1$r0;100m\x1b\\\x1b[?1;2c",
     ColourDepth::indexed16                                                                                                    },
    {"the colour dropped",                                     "\x1bP1$r0m\x1b\\\x1b[?1;2c",
     ColourDepth::indexed16                                                                                                    },
    {"a foreground of the same numbers is not the background",
     "\x1bP1$r0;38;2;1;2;3m\x1b\\\x1b[?1;2c",                                                           ColourDepth::indexed16 },
    {"the request refused: no answer, the full picture",
     "\x1bP0$r\x1b\\\x1b[?1;2c",                                                                        ColourDepth::trueColour},
    {"GNU screen of another version",                          "\x1b[>83;50000;0c\x1b[?1;2c",
     ColourDepth::indexed256                                                                                                   },
    {"GNU screen passing on its outer terminal's report",
     "\x1b[>83;40900;0c\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?1;2c",                                         ColourDepth::indexed256},
    {"other DA2 kinds keep 24-bit colour",                     "\x1b[>84;0;0c\x1b[?1;2c",
     ColourDepth::trueColour                                                                                                   },
};

TEST(Capabilities, ColourDepthFromWhatTheTerminalSays) {
  for (const DepthCase& c : depthCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(colourDepthOf(repliesTo(c.replies)), c.depth);
  }
}

struct ConsoleCase {
  const char* name;
  std::string replies;
  // True for a single row. The others each add an answer, lack one or change DA1, which shows that
  // the match has to be exact.
  bool linuxConsole;
};

// The Linux console is known by answering exactly DA1 as a VT102 and the
// device status; others that answer DA1 the same way answer more or less.
const ConsoleCase consoleCases[] = {
    {"the Linux console",    "\x1b[0n\x1b[?6c",                  true },
    {"st: no device status", "\x1b[?6c",                         false},
    {"alacritty: DA2 too",   "\x1b[>0;1700;1c\x1b[0n\x1b[?6c",   false},
    {"XTVERSION too",        "\x1bP>|x(1)\x1b\\\x1b[0n\x1b[?6c", false},
    {"a mode report too",    "\x1b[?2026;0$y\x1b[0n\x1b[?6c",    false},
    {"kitty flags too",      "\x1b[?0u\x1b[0n\x1b[?6c",          false},
    {"an SGR report too",    "\x1bP1$r0m\x1b\\\x1b[0n\x1b[?6c",  false},
    {"a VT102 with options", "\x1b[0n\x1b[?6;2c",                false},
    {"a VT100",              "\x1b[0n\x1b[?1;2c",                false},
    {"nothing at all",       "",                                 false},
};

TEST(Capabilities, KnowsTheLinuxConsoleByItsAnswers) {
  for (const ConsoleCase& c : consoleCases) {
    SCOPED_TRACE(c.name);
    // One reading serves all the checks below, so the single question and the combined result are
    // judged on the same answers.
    const TerminalReplies replies = repliesTo(c.replies);
    EXPECT_EQ(isLinuxConsole(replies), c.linuxConsole);
    EXPECT_EQ(capabilitiesOf(replies).linuxConsole, c.linuxConsole);
    // These replies hold no SGR report, and a missing report otherwise leaves the depth at
    // trueColour. Here the sixteen colours have to follow from recognising the console itself.
    if (c.linuxConsole) {
      EXPECT_EQ(colourDepthOf(replies), ColourDepth::indexed16);
    }
  }
}

TEST(Capabilities, SynchronizedOutputOnlyWhereTheModeIsKnown) {
  // DECRQM states: 0 not recognised, 1 set, 2 reset, 3 permanently set,
  // 4 permanently reset.
  const bool expected[] = {false, true, true, false, false};
  // The state is both the number in the report and the index into expected. Only 1 and 2 count,
  // the states in which a program can still switch the mode.
  for (int state = 0; state <= 4; ++state) {
    SCOPED_TRACE(state);
    // State 2, for example, gives ESC [ ? 2026 ; 2 $ y.
    const std::string report = "\x1b[?2026;" + std::to_string(state) + "$y";
    EXPECT_EQ(hasSynchronizedOutput(repliesTo(report + "\x1b[?1;2c")),
              expected[state]);
  }
  // State 2 would count for mode 2026, but this report is about mode 2027, so the mode number has
  // to be checked as well as the state. Below it, a terminal that sends no mode report at all gets
  // no synchronized output either.
  EXPECT_FALSE(hasSynchronizedOutput(repliesTo("\x1b[?2027;2$y\x1b[?1;2c")));
  EXPECT_FALSE(hasSynchronizedOutput(repliesTo("\x1b[?1;2c")));
}

TEST(Capabilities, KittyKeyboardOnlyWhereItsQueryWasAnswered) {
  // Flags of 0 are as good an answer as 31: what counts is that the terminal replied to the query,
  // not which flags are on.
  EXPECT_TRUE(hasKittyKeyboard(repliesTo("\x1b[?0u\x1b[?62;c")));
  EXPECT_TRUE(hasKittyKeyboard(repliesTo("\x1b[?31u\x1b[?62;c")));
  // A DA1 answer alone shows that the terminal replies to queries, but not that it knows this one.
  EXPECT_FALSE(hasKittyKeyboard(repliesTo("\x1b[?62;c")));
  // XTVERSION naming kitty is not an answer to the query.
  EXPECT_FALSE(
      hasKittyKeyboard(repliesTo("\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c")));
}

struct SequenceCase {
  const char* name;
  // Fields a row leaves out keep their defaults, so {.kittyKeyboard = true} is the full picture
  // with that one extra.
  Capabilities capabilities;
  std::string start;
  std::string exit;
};

// What is pushed is popped, and only the Linux console hears ESC ] R,
// which elsewhere would open a string that swallows what follows.
const SequenceCase sequenceCases[] = {
    {"the full picture",                 {},                           "",         ""       },
    {"kitty keyboard",                   {.kittyKeyboard = true},      "\x1b[>1u", "\x1b[<u"},
    {"synchronized output adds nothing", {.synchronizedOutput = true}, "",         ""       },
    {"the Linux console",
     {.colours = ColourDepth::indexed16, .linuxConsole = true},
     "",                                                                           "\x1b]R" },
};

// Start and exit are checked from the same capabilities because they have to pair up: ESC [ > 1 u
// pushes keyboard flags and ESC [ < u pops them. The Linux console's ESC ] R, which resets its
// palette, belongs to the exit alone.
TEST(Capabilities, WhatTheyAddOnTheWayInAndOut) {
  for (const SequenceCase& c : sequenceCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(startSequence(c.capabilities), c.start);
    EXPECT_EQ(exitSequence(c.capabilities), c.exit);
  }
}

}  // namespace
}  // namespace console
