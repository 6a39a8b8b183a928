/*
 * Drives a Console through a TerminalHost on a fake terminal, whose typed bytes, size and recorded
 * output the tests control or inspect. Printing and palette changes touch only the screen in
 * memory; a frame is written when a poll finds no key, which is why some tests poll once with
 * nothing typed. Setting a mode is what enters the terminal, and destroying the objects gives it
 * back. They are declared terminal first and console last, so that they go in the reverse order.
 */
#include "console/console.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "console/terminal/terminal_host.hpp"
#include "tests/support/fake_terminal.hpp"
#include "tests/support/pc_codes.hpp"
#include "tests/support/pictures.hpp"

namespace console {
namespace {

using testing::extended;
using namespace std::chrono_literals;
using testing::FakeTerminal;
using testing::rowText;

// The glyphs in terminal output, control sequences left out.
std::string visibleText(std::string_view output) {
  // In ESC [ 3 1 m x, the index jumps to the 3, stops at the final byte m, and the outer loop's
  // step then moves on to x. The bounds checks let a sequence cut off at the end of the output
  // finish quietly.
  std::string text;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] != '\x1b') {
      text += output[i];
      continue;
    }
    if (i + 1 < output.size() && output[i + 1] == '[') {
      i += 2;
      while (i < output.size() && (output[i] < 0x40 || output[i] > 0x7E))
        ++i;
    } else {
      // Other escapes are taken to be two bytes long.
      ++i;
    }
  }
  return text;
}

TEST(Console, OutOfRangeArgumentsAreIllegalFunctionCallsThatSayWhy) {
  // The mode is part of a case because the limits depend on it: column 41 is out of range in mode
  // 7, while mode 9 goes up to 80. The rows with two bad arguments, (16, 64) and (26, 81), pin the
  // order of the checks: the reason names the first argument.
  struct Case {
    const char* reason;
    int mode;
    std::function<void(Console&)> call;
  };
  const Case cases[] = {
      {"setScreenMode(1): no such mode",                      9,
       [](Console& c) { c.setScreenMode(1); }       },
      {"setScreenMode(-1): no such mode",                     9,
       [](Console& c) { c.setScreenMode(-1); }      },
      {"setForeground(16): attribute out of range",           9,
       [](Console& c) { c.setForeground(16); }      },
      {"setForeground(-1): attribute out of range",           9,
       [](Console& c) { c.setForeground(-1); }      },
      {"setPaletteEntry(16, 0): attribute out of range",      9,
       [](Console& c) { c.setPaletteEntry(16, 0); } },
      {"setPaletteEntry(16, 64): attribute out of range",     9,
       [](Console& c) { c.setPaletteEntry(16, 64); }},
      {"setPaletteEntry(0, 64): display colour out of range", 9,
       [](Console& c) { c.setPaletteEntry(0, 64); } },
      {"setPaletteEntry(0, -1): display colour out of range", 9,
       [](Console& c) { c.setPaletteEntry(0, -1); } },
      {"moveCursor(0, 1): row out of range",                  9,
       [](Console& c) { c.moveCursor(0, 1); }       },
      {"moveCursor(26, 1): row out of range",                 9,
       [](Console& c) { c.moveCursor(26, 1); }      },
      {"moveCursor(26, 81): row out of range",                9,
       [](Console& c) { c.moveCursor(26, 81); }     },
      {"moveCursor(1, 81): column out of range",              9,
       [](Console& c) { c.moveCursor(1, 81); }      },
      {"moveCursor(1, 0): column out of range",               9,
       [](Console& c) { c.moveCursor(1, 0); }       },
      {"moveCursor(1, 41): column out of range",              7,
       [](Console& c) { c.moveCursor(1, 41); }      },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    FakeTerminal terminal;
    TerminalHost host(terminal);
    Console console(host);
    console.setScreenMode(c.mode);
    try {
      c.call(console);
      // Reached only if the call returned normally. It records the failure and lets the loop go on
      // to the next case.
      ADD_FAILURE() << "no IllegalFunctionCall";
    } catch (const IllegalFunctionCall& error) {
      EXPECT_STREQ(error.what(), "Illegal function call");
      EXPECT_EQ(error.reason(), c.reason);
    }
  }
}

TEST(Console, LimitsOfTheRangesAreLegal) {
  FakeTerminal terminal;
  TerminalHost host(terminal);
  Console console(host);
  console.setScreenMode(9);
  // Each upper limit here is one below a value refused in the table above: 25 against 26, 80
  // against 81, 15 against 16 and 63 against 64.
  EXPECT_NO_THROW(console.moveCursor(25, 80));
  EXPECT_NO_THROW(console.setForeground(0));
  EXPECT_NO_THROW(console.setForeground(15));
  EXPECT_NO_THROW(console.setPaletteEntry(15, 63));
  EXPECT_NO_THROW(console.setPaletteEntry(0, 0));
}

TEST(Console, ADisplayThatCannotShowTheModeStopsBeforeChangingAnything) {
  struct Case {
    const char* name;
    bool isTerminal;
    TerminalSize size;
  };
  const Case cases[] = {
      {"no terminal",        false, {80, 25}      },
      {"79 columns",         true,  {79, 40}      },
      {"23 rows",            true,  {120, 23}     },
      {"80x23",              true,  {80, 23}      },
      {"79x24",              true,  {79, 24}      },
      {"no columns",         true,  {0, 25}       },
      {"a size past belief", true,  {65535, 65535}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal;
    terminal.isTerminal = c.isTerminal;
    terminal.terminalSize = c.size;
    TerminalHost host(terminal);
    Console console(host);
    // Mode 7 is only 40 columns wide, yet 79 columns are refused: the least terminal size does not
    // shrink with the mode.
    EXPECT_THROW(console.setScreenMode(7), IllegalFunctionCall);
    // The size is judged before the terminal is entered, so a refusal leaves nothing to undo.
    EXPECT_EQ(terminal.enterCount, 0);
    EXPECT_EQ(terminal.output, "");
  }
}

TEST(Console, SmallestTerminalIs80By24) {
  FakeTerminal terminal;
  // One row fewer than the 25 the screen has, and still accepted.
  terminal.terminalSize = {80, 24};
  TerminalHost host(terminal);
  Console console(host);
  EXPECT_NO_THROW(console.setScreenMode(9));
}

TEST(Console, SelectingTheCurrentModeLeavesTheScreenUntouched) {
  FakeTerminal terminal;
  TerminalHost host(terminal);
  Console console(host);
  console.setScreenMode(9);
  console.setForeground(4);
  console.printText("stays");
  // A mode change that cleared the screen even for the same mode would lose both the text and the
  // colour.
  console.setScreenMode(9);
  EXPECT_EQ(rowText(console.screen(), 1), "stays");
  EXPECT_EQ(console.screen().foreground(), 4);
}

TEST(Console, PollWithNothingPendingReturnsAtOnceAndPgDnIsCodeZeroThenQ) {
  FakeTerminal terminal;
  TerminalHost host(terminal);
  Console console(host);
  console.setScreenMode(9);
  EXPECT_EQ(console.pollKey(), "");
  // The four bytes ESC [ 6 ~ must come out as one key, and the empty poll at the end shows that
  // none of them is left over as a key of its own.
  terminal.type("\x1b[6~");
  EXPECT_EQ(console.pollKey(), extended('Q'));
  EXPECT_EQ(console.pollKey(), "");
}

TEST(Console, DrawsOnlyWhenAboutToWaitForAKey) {
  FakeTerminal terminal;
  TerminalHost host(terminal);
  Console console(host);
  console.setScreenMode(9);
  console.printLine("hello");
  console.setPaletteEntry(15, 1);
  EXPECT_EQ(terminal.output, "");
  terminal.type("a");
  EXPECT_EQ(console.pollKey(), "a");  // a key was pending: no wait, no draw
  EXPECT_EQ(terminal.output, "");
  // No key is left, so this poll draws. The whole frame has to arrive in a single write.
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_EQ(terminal.writes.size(), 1u);
  EXPECT_NE(visibleText(terminal.output).find("hello"), std::string::npos);
  terminal.type("b", 1s);
  console.waitForInput();  // nothing changed: nothing more to write
  EXPECT_EQ(console.pollKey(), "b");
  EXPECT_EQ(terminal.writes.size(), 1u);
}

TEST(Console, LoneEscIsTheEscKeyOnceTheTerminalIsQuiet) {
  FakeTerminal terminal;
  TerminalHost host(terminal);
  Console console(host);
  console.setScreenMode(9);
  terminal.type("\x1b");
  // A lone ESC may be the start of a longer sequence, so the first poll must hold it back; only a
  // wait with nothing following settles that it is the key.
  EXPECT_EQ(console.pollKey(), "");
  console.waitForInput();  // waits only the escape time, then goes quiet
  EXPECT_EQ(console.pollKey(), "\x1b");
}

TEST(Console, SequenceSplitAcrossReadsIsOneKey) {
  FakeTerminal terminal;
  TerminalHost host(terminal);
  Console console(host);
  console.setScreenMode(9);
  terminal.type("\x1b");
  // The rest comes 5 ms later, which has to fall within the escape time, or the user would get
  // Esc, [ and B instead of Down (extended code 80).
  terminal.type("[B", 5ms);
  EXPECT_EQ(console.pollKey(), "");
  console.waitForInput();
  EXPECT_EQ(console.pollKey(), extended(80));
}

TEST(Console, GivesTheTerminalBackWhenDestroyed) {
  FakeTerminal terminal;
  {
    // The inner scope destroys console and host while the fake terminal lives on, so its counters
    // can still be read.
    TerminalHost host(terminal);
    Console console(host);
    console.setScreenMode(9);
    EXPECT_TRUE(terminal.entered);
  }
  EXPECT_FALSE(terminal.entered);
  // Two objects are torn down, but the terminal must be left just once.
  EXPECT_EQ(terminal.leaveCount, 1);
}

TEST(Console, ResizeRepaintsAndATooSmallTerminalShowsANotice) {
  FakeTerminal terminal;
  TerminalHost host(terminal);
  Console console(host);
  console.setScreenMode(9);
  console.printText("text");
  EXPECT_EQ(console.pollKey(), "");
  // Marks where the first frame ends. Output only grows, so later checks look at what follows a
  // mark and cannot be satisfied by an earlier frame.
  const std::size_t firstFrame = terminal.output.size();

  terminal.resize({60, 20});
  console.waitForInput();
  // The resize ended the wait without a key, and this empty poll draws for the new size.
  EXPECT_EQ(console.pollKey(), "");
  const std::string notice = visibleText(terminal.output.substr(firstFrame));
  // The notice has to mention 80, the width needed, and must not show any of the screen's own
  // text.
  EXPECT_NE(notice.find("80"), std::string::npos);
  EXPECT_EQ(notice.find("text"), std::string::npos);
  const std::size_t noticeEnd = terminal.output.size();

  terminal.resize({80, 25});
  console.waitForInput();
  EXPECT_EQ(console.pollKey(), "");
  // The text was never printed again, so it must have survived in the screen while the notice was
  // showing.
  EXPECT_NE(visibleText(terminal.output.substr(noticeEnd)).find("text"),
            std::string::npos);
}

}  // namespace
}  // namespace console
