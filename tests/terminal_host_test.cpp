#include "console/terminal/terminal_host.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_terminal.hpp"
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
  FakeTerminal terminal;
  terminal.probeAnswer.reset();
  terminal.type("d", 5ms);
  terminal.type(down, 5ms);
  terminal.type(
      "\x1b[>41;379;0c"
      "u"
      "\x1b[0n",
      5ms);
  terminal.type("\x1b[?64;22c", 5ms);
  terminal.type("e", 5ms);  // after the answer: not waited for
  TerminalHost host(terminal);
  host.enter();
  EXPECT_EQ(terminal.clock, Clock::time_point{} + 20ms);  // no longer
  host.show(modeNine());
  EXPECT_EQ(keysTaken(host), (std::vector<std::string>{"d", downCode, "u"}));
  host.waitForInput();
  EXPECT_EQ(keysTaken(host), std::vector<std::string>{"e"});
}

TEST(TerminalHost, WithoutAnAnswerStartsAfterTheWaitWithTheDefaults) {
  FakeTerminal terminal;
  terminal.probeAnswer.reset();
  terminal.type("d", 300ms);
  terminal.type("u", 300ms);
  TerminalHost host(terminal);
  host.enter();
  EXPECT_EQ(terminal.clock, Clock::time_point{} + probeTimeout);
  EXPECT_EQ(terminal.startModes, "");
  EXPECT_EQ(terminal.exitModes, "");
  host.show(modeNine());
  EXPECT_EQ(keysTaken(host), (std::vector<std::string>{"d", "u"}));
}

TEST(TerminalHost, ALateAnswerIsNoKey) {
  FakeTerminal terminal;
  terminal.probeAnswer.reset();
  terminal.type(testing::replies::kitty, probeTimeout + 500ms);
  terminal.type("q", 10ms);
  TerminalHost host(terminal);
  host.enter();
  host.show(modeNine());
  host.waitForInput();
  EXPECT_EQ(keysTaken(host), std::vector<std::string>{});
  host.waitForInput();
  EXPECT_EQ(keysTaken(host), std::vector<std::string>{"q"});
  // Too late to count: no keyboard flags pushed, none popped.
  EXPECT_EQ(terminal.startModes, "");
}

TEST(TerminalHost, WhatCameWithinTheWaitCountsWithoutTheLastAnswer) {
  FakeTerminal terminal;
  terminal.probeAnswer.reset();
  terminal.type("\x1b[?0u", 5ms);
  terminal.type("\x1b[?62;c", probeTimeout);
  TerminalHost host(terminal);
  host.enter();
  EXPECT_EQ(terminal.startModes, "\x1b[>1u");
}

TEST(TerminalHost, AnEscTypedRightBeforeTheAnswerIsTheEscKey) {
  FakeTerminal terminal;
  terminal.probeAnswer.reset();
  terminal.type("\x1b", 5ms);
  terminal.type("\x1b[?1;2c", 1ms);
  TerminalHost host(terminal);
  host.enter();
  host.show(modeNine());
  host.waitForInput();  // the terminal stays quiet: a lone Esc
  EXPECT_EQ(keysTaken(host), std::vector<std::string>{"\x1b"});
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

}  // namespace
}  // namespace console
