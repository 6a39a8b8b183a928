#include "console/terminal/terminal_host.hpp"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "tests/support/fake_terminal.hpp"
#include "tests/support/pc_codes.hpp"
#include "tests/support/recorded_replies.hpp"

namespace console {
namespace {

using namespace std::chrono_literals;
using testing::FakeTerminal;

const std::string down = "\x1b[B";
const std::string downCode{'\0', 'P'};

// The keys the host has, taken until it has none.
std::vector<std::string> keysTaken(TerminalHost& host) {
  std::vector<std::string> keys;
  for (std::string key = host.takeKey(); !key.empty(); key = host.takeKey())
    keys.push_back(key);
  return keys;
}

// The host entered on a terminal that answers only as scripted: the bytes
// of each arrival come that long after those before them.
struct ScriptedEntry {
  explicit ScriptedEntry(
      std::initializer_list<std::pair<std::string, Clock::duration>> arrivals) {
    terminal.probeAnswer.reset();
    for (const auto& [bytes, after] : arrivals)
      terminal.type(bytes, after);
    host.enter();
  }
  FakeTerminal terminal;
  TerminalHost host{terminal};
};

Screen modeNine() {
  Screen screen;
  screen.setMode(9);
  return screen;
}

TEST(TerminalHost, AsksOnceOnEnteringBeforeAnythingIsDrawn) {
  FakeTerminal terminal;
  TerminalHost host(terminal);
  host.enter();
  EXPECT_EQ(terminal.probeCount, 1);
  EXPECT_EQ(terminal.output, "");
  host.show(modeNine());
  EXPECT_NE(terminal.output, "");
  host.enter();  // already entered: not asked again
  EXPECT_EQ(terminal.probeCount, 1);
}

TEST(TerminalHost, KeysTypedBeforeTheAnswerComeFirstInOrder) {
  ScriptedEntry run({
      {"d",              5ms},
      {down,             5ms},
      {"\x1b[>41;379;0c"
       "u"
       "\x1b[0n", 5ms},
      {"\x1b[?64;22c",   5ms},
      {"e",              5ms}, // after the answer: not waited for
  });
  EXPECT_EQ(run.terminal.clock, Clock::time_point{} + 20ms);  // no longer
  run.host.show(modeNine());
  EXPECT_EQ(keysTaken(run.host),
            (std::vector<std::string>{"d", downCode, "u"}));
  run.host.waitForInput();
  EXPECT_EQ(keysTaken(run.host), std::vector<std::string>{"e"});
}

TEST(TerminalHost, WithoutAnAnswerStartsAfterTheWaitWithTheDefaults) {
  ScriptedEntry run({
      {"d", 300ms},
      {"u", 300ms}
  });
  EXPECT_EQ(run.terminal.clock, Clock::time_point{} + probeTimeout);
  EXPECT_EQ(run.terminal.startModes, "");
  EXPECT_EQ(run.terminal.exitModes, "");
  run.host.show(modeNine());
  EXPECT_EQ(keysTaken(run.host), (std::vector<std::string>{"d", "u"}));
}

TEST(TerminalHost, ALateAnswerIsNoKey) {
  ScriptedEntry run({
      {testing::replies::kitty, probeTimeout + 500ms},
      {"q",                     10ms                },
  });
  run.host.show(modeNine());
  run.host.waitForInput();
  EXPECT_EQ(keysTaken(run.host), std::vector<std::string>{});
  run.host.waitForInput();
  EXPECT_EQ(keysTaken(run.host), std::vector<std::string>{"q"});
  // Too late to count: no keyboard flags pushed, none popped.
  EXPECT_EQ(run.terminal.startModes, "");
}

TEST(TerminalHost, WhatCameWithinTheWaitCountsWithoutTheLastAnswer) {
  ScriptedEntry run({
      {"\x1b[?0u",   5ms         },
      {"\x1b[?62;c", probeTimeout}
  });
  EXPECT_EQ(run.terminal.startModes, "\x1b[>1u");
}

TEST(TerminalHost, AnEscTypedRightBeforeTheAnswerIsTheEscKey) {
  ScriptedEntry run({
      {"\x1b",       5ms},
      {"\x1b[?1;2c", 1ms}
  });
  run.host.show(modeNine());
  EXPECT_EQ(keysTaken(run.host), std::vector<std::string>{"\x1b"});
}

// A sequence over the length bound is dropped up to its end, even when the
// end comes in a later read; once the terminal has gone quiet no more of
// it is coming, and what comes next is keys again.
TEST(TerminalHost, TheRestOfACutSequenceIsDroppedUntilTheTerminalGoesQuiet) {
  struct Case {
    const char* name;
    Clock::duration pause;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"the rest right after", 5ms, {"d"}     }, // q ends the sequence
      {"after a quiet while",  1s,  {"q", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal;
    TerminalHost host(terminal);
    host.enter();
    host.show(modeNine());
    terminal.type("\x1b[" + std::string(300, '1'));
    terminal.type("qd", c.pause);
    std::vector<std::string> keys;
    try {
      for (;;) {
        for (const std::string& key : keysTaken(host))
          keys.push_back(key);
        host.waitForInput();
      }
    } catch (const testing::ScriptEnded&) {
    }
    EXPECT_EQ(keys, c.keys);
  }
}

// DEL is Backspace, unless the terminal's erase character is BS: then
// BS is Backspace and DEL comes from Ctrl+Backspace. The user may change
// it at the shell during a stop, and only then.
TEST(TerminalHost, TheEraseCharacterIsTheOneFoundAtEntryOrAfterAStop) {
  FakeTerminal terminal;
  terminal.erase = 0x7F;
  TerminalHost host(terminal);
  host.enter();
  const std::string backspace = "\x08";
  const std::string ctrlBackspace = "\x7f";
  terminal.erase = 0x08;  // not read while the program has the terminal
  terminal.type("\x7f");
  host.waitForInput();
  EXPECT_EQ(keysTaken(host), std::vector<std::string>{backspace});
  terminal.stopAndContinue();
  terminal.type("\x7f");
  host.waitForInput();
  host.waitForInput();
  EXPECT_EQ(keysTaken(host), std::vector<std::string>{ctrlBackspace});
}

TEST(TerminalHost, ModesFollowTheAnswer) {
  struct Case {
    const char* terminal;
    const std::string& answer;
    std::string start;
    std::string exit;
  };
  const Case cases[] = {
      {"kitty",         testing::replies::kitty,        "\x1b[>1u", "\x1b[<u"},
      {"xterm",         testing::replies::xterm,        "",         ""       },
      {"Linux console", testing::replies::linuxConsole, "",         "\x1b]R" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    FakeTerminal terminal;
    terminal.probeAnswer = c.answer;
    TerminalHost host(terminal);
    host.enter();
    EXPECT_EQ(terminal.startModes, c.start);
    EXPECT_EQ(terminal.exitModes, c.exit);
  }
}

// The viewer's screen in short: text in red and crimson on mode 9.
Screen crimsonScreen() {
  Screen screen = modeNine();
  screen.setPaletteEntry(13, 12);  // crimson, AA0055
  screen.setForeground(13);
  screen.printText("<Quit>");
  screen.setForeground(4);
  screen.printText("letter");
  return screen;
}

// The parameters of the last SGR sequence before `text` appears.
std::vector<int> sgrBefore(const std::string& output, const std::string& text) {
  const auto at = output.find(text);
  const auto end = output.rfind('m', at);
  const auto start = output.rfind("\x1b[", end);
  if (at == std::string::npos || end == std::string::npos ||
      start == std::string::npos)
    return {};
  std::vector<int> values{0};
  for (std::size_t i = start + 2; i < end; ++i) {
    if (output[i] == ';') {
      values.push_back(0);
    } else {
      values.back() = values.back() * 10 + (output[i] - '0');
    }
  }
  return values;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1))
    ++n;
  return n;
}

TEST(TerminalHost, OnTheLinuxConsoleSetsItsPaletteToTheScreensAndDrawsBySgr) {
  FakeTerminal terminal;
  terminal.probeAnswer = testing::replies::linuxConsole;
  TerminalHost host(terminal);
  host.enter();
  Screen screen = crimsonScreen();
  host.show(screen);
  const std::string first = terminal.output;
  // All sixteen entries before anything is drawn, crimson in entry 13.
  EXPECT_EQ(count(first, "\x1b]P"), 16u);
  EXPECT_EQ(first.find("\x1b]P0000000"), 0u);
  EXPECT_NE(first.find("\x1b]PDAA0055"), std::string::npos);
  EXPECT_LT(first.rfind("\x1b]P"), first.find("<Quit>"));
  // Drawn in the sixteen SGR colours: crimson as bright magenta's number,
  // red as red at normal intensity, with no 24-bit colour anywhere.
  EXPECT_EQ(sgrBefore(first, "<Quit>"), (std::vector<int>{0, 95, 40}));
  EXPECT_EQ(sgrBefore(first, "letter"), (std::vector<int>{22, 31}));
  EXPECT_EQ(first.find("38;2"), std::string::npos);

  // A palette change sets that entry alone, and what was drawn in it is
  // drawn again.
  terminal.output.clear();
  screen.setPaletteEntry(13, 5);  // magenta, AA00AA
  host.show(screen);
  EXPECT_EQ(count(terminal.output, "\x1b]P"), 1u);
  EXPECT_EQ(terminal.output.find("\x1b]PDAA00AA"), 0u);
  EXPECT_NE(terminal.output.find("<Quit>"), std::string::npos);

  // After a stop the console has its own palette again: all of it anew.
  terminal.output.clear();
  terminal.script.push_back({"", {}, terminal.terminalSize});
  host.waitForInput();
  host.show(screen);
  EXPECT_EQ(count(terminal.output, "\x1b]P"), 16u);
}

TEST(TerminalHost, ElsewhereNeverTouchesThePalette) {
  for (const auto& recorded : testing::recordedReplies) {
    if (recorded.expected.linuxConsole) continue;
    SCOPED_TRACE(recorded.terminal);
    FakeTerminal terminal;
    terminal.probeAnswer = recorded.bytes;
    TerminalHost host(terminal);
    host.enter();
    host.show(crimsonScreen());
    EXPECT_EQ(terminal.output.find("\x1b]"), std::string::npos);
    EXPECT_EQ(terminal.exitModes.find("\x1b]"), std::string::npos);
  }
}

// Only a terminal that said it has synchronized output gets each frame
// bracketed by CSI ?2026 h and l; any other would show them as garbage or
// keep a frame back. Every frame counts: the first, a change, and the
// whole new one after a resize.
TEST(TerminalHost, FramesAreSynchronizedOnlyWhereTheTerminalSaidItCan) {
  struct Case {
    std::string terminal;
    std::optional<std::string> answer;
    bool synchronized;
  };
  std::vector<Case> cases = {
      {"mode 2026 reported reset", "\x1b[?2026;2$y\x1b[?62;22c", true },
      {"mode 2026 reported set",   "\x1b[?2026;1$y\x1b[?62;22c", true },
      {"no answer at all",         std::nullopt,                 false},
  };
  for (const auto& recorded : testing::recordedReplies) {
    cases.push_back({recorded.terminal, recorded.bytes,
                     recorded.expected.synchronizedOutput});
  }
  const std::string begin = "\x1b[?2026h";
  const std::string end = "\x1b[?2026l";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    FakeTerminal terminal;
    terminal.probeAnswer = c.answer;
    TerminalHost host(terminal);
    host.enter();
    const std::size_t framesFrom = terminal.writes.size();
    Screen screen = crimsonScreen();
    host.show(screen);
    screen.printText(" changed");
    host.show(screen);
    terminal.resize({100, 30});
    host.waitForInput();
    host.show(screen);

    const std::vector<std::string> frames(
        terminal.writes.begin() + static_cast<std::ptrdiff_t>(framesFrom),
        terminal.writes.end());
    ASSERT_EQ(frames.size(), 3u);
    for (const std::string& frame : frames) {
      if (c.synchronized) {
        EXPECT_EQ(count(frame, begin), 1u);
        EXPECT_EQ(count(frame, end), 1u);
        EXPECT_EQ(frame.find(begin), 0u);
        EXPECT_EQ(frame.rfind(end), frame.size() - end.size());
      } else {
        EXPECT_EQ(frame.find("2026"), std::string::npos);
      }
    }
  }
}

// A console over the terminal host: what only a terminal shows, the sizes
// it refuses, the timing of its bytes, what it writes for each frame.

// The glyphs in terminal output, control sequences left out.
std::string visibleText(std::string_view output) {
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
      ++i;
    }
  }
  return text;
}

TEST(ConsoleOnATerminal,
     ADisplayThatCannotShowTheModeStopsBeforeChangingAnything) {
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
    EXPECT_THROW(console.setScreenMode(7), IllegalFunctionCall);
    EXPECT_EQ(terminal.enterCount, 0);
    EXPECT_EQ(terminal.output, "");
  }
}

TEST(ConsoleOnATerminal, SmallestTerminalIs80By24) {
  FakeTerminal terminal;
  terminal.terminalSize = {80, 24};
  TerminalHost host(terminal);
  Console console(host);
  EXPECT_NO_THROW(console.setScreenMode(9));
}

// A frame is one write, made only when the console is about to wait; a
// screen shown again unchanged writes nothing.
TEST(ConsoleOnATerminal, DrawsOnlyWhenAboutToWaitForAKey) {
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
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_EQ(terminal.writes.size(), 1u);
  EXPECT_NE(visibleText(terminal.output).find("hello"), std::string::npos);
  terminal.type("b", 1s);
  console.waitForInput();  // nothing changed: nothing more to write
  EXPECT_EQ(console.pollKey(), "b");
  EXPECT_EQ(terminal.writes.size(), 1u);
}

TEST(ConsoleOnATerminal, LoneEscIsTheEscKeyOnceTheTerminalIsQuiet) {
  FakeTerminal terminal;
  TerminalHost host(terminal);
  Console console(host);
  console.setScreenMode(9);
  terminal.type("\x1b");
  EXPECT_EQ(console.pollKey(), "");
  console.waitForInput();  // waits only the escape time, then goes quiet
  EXPECT_EQ(console.pollKey(), "\x1b");
}

TEST(ConsoleOnATerminal, SequenceSplitAcrossReadsIsOneKey) {
  FakeTerminal terminal;
  TerminalHost host(terminal);
  Console console(host);
  console.setScreenMode(9);
  terminal.type("\x1b");
  terminal.type("[B", 5ms);
  EXPECT_EQ(console.pollKey(), "");
  console.waitForInput();
  EXPECT_EQ(console.pollKey(), testing::extended(80));
}

TEST(ConsoleOnATerminal, GivesTheTerminalBackWhenDestroyed) {
  FakeTerminal terminal;
  {
    TerminalHost host(terminal);
    Console console(host);
    console.setScreenMode(9);
    EXPECT_TRUE(terminal.entered);
  }
  EXPECT_FALSE(terminal.entered);
  EXPECT_EQ(terminal.leaveCount, 1);
}

TEST(ConsoleOnATerminal, ResizeRepaintsAndATooSmallTerminalShowsANotice) {
  FakeTerminal terminal;
  TerminalHost host(terminal);
  Console console(host);
  console.setScreenMode(9);
  console.printText("text");
  EXPECT_EQ(console.pollKey(), "");
  const std::size_t firstFrame = terminal.output.size();

  terminal.resize({60, 20});
  console.waitForInput();
  EXPECT_EQ(console.pollKey(), "");
  const std::string notice = visibleText(terminal.output.substr(firstFrame));
  EXPECT_NE(notice.find("80"), std::string::npos);
  EXPECT_EQ(notice.find("text"), std::string::npos);
  const std::size_t noticeEnd = terminal.output.size();

  terminal.resize({80, 25});
  console.waitForInput();
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_NE(visibleText(terminal.output.substr(noticeEnd)).find("text"),
            std::string::npos);
}

}  // namespace
}  // namespace console
