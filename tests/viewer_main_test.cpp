/*
 * Runs the whole viewer against an in-memory terminal and judges it by the screen it leaves.
 * ViewerRun types the scripted keys, calls runViewer in its constructor and keeps the terminal,
 * host and console alive so that a test can look at them afterwards. Running out of keys ends the
 * program with ScriptEnded, while a quit key makes runViewer return, and the quit flag tells the
 * two apart. topLine turns the finished screen back into a line number, which the key tests
 * compare with the line their keys should lead to.
 */
#include "viewer/viewer_main.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/terminal/terminal_host.hpp"
#include "tests/support/fake_terminal.hpp"
#include "tests/support/golden.hpp"
#include "tests/support/pictures.hpp"
#include "viewer/document_lines.hpp"

namespace viewer {
namespace {

using namespace std::chrono_literals;
using console::testing::FakeTerminal;
using console::testing::golden;
using console::testing::rowText;
using console::testing::screenAttributes;
using console::testing::screenText;
using console::testing::ScriptEnded;

// What a few keys send in common terminals.
const std::string down = "\x1b[B";
// The same key in a terminal's application cursor mode, where ESC O stands before the letter
// instead of ESC [.
const std::string downApplication = "\x1bOB";
const std::string up = "\x1b[A";
const std::string pageDown = "\x1b[6~";
const std::string pageUp = "\x1b[5~";
const std::string home = "\x1b[H";
const std::string end = "\x1b[F";
const std::string f10 = "\x1b[21~";
const std::string shiftF2 = "\x1b[1;2Q";
const std::string ctrlEnd = "\x1b[1;5F";
const std::string ctrlF7 = "\x1b[18;5~";
const std::string ctrlF8 = "\x1b[19;5~";
const std::string altF1 = "\x1b[1;3P";
const std::string altF9 = "\x1b[20;3~";
const std::string altF10 = "\x1b[21;3~";
const std::string altQ = "\x1bq";

// The viewer on an in-memory terminal, each key arriving a moment after
// the one before, until the keys run out (or a key quits).
class ViewerRun {
 public:
  // The program has already ended when the constructor returns. The 100ms before each key keeps
  // the keys from arriving as one burst, which would be drawn as a single frame.
  explicit ViewerRun(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
      terminal.type(key, 100ms);
    try {
      runViewer(console);
      quit = true;
    } catch (const ScriptEnded&) {
    }
  }

  const console::Screen& screen() const { return console.screen(); }

  // The top line the window shows, read off the screen and checked against
  // the indicator.
  int topLine() const {
    DocumentLines document;
    document.loadDocument();
    const std::string indicator = rowText(screen(), 23).substr(62);
    for (int top = 1; top <= lastTop; ++top) {
      // statusText pads its result with blanks that the row read off the screen lacks, so only the
      // indicator's length is compared: " 1 - 18" matches the start of " 1 - 18      ".
      if (statusText(top).substr(0, indicator.size()) != indicator) continue;
      for (int j = 0; j < windowRows; ++j) {
        // The window's first text row is screen row 3. The border character takes three bytes in
        // UTF-8, hence the 3 added to reach the text behind it.
        const std::string row = rowText(screen(), 3 + j);
        EXPECT_EQ(row.substr(row.find("║") + 3, lineWidth + 2),
                  "  " + document.lineAt(top + j))
            << "window row " << j + 1;
      }
      return top;
    }
    ADD_FAILURE() << "no top line has this indicator: " << indicator;
    return 0;
  }

  FakeTerminal terminal;
  // The host is built on the terminal and the console on the host, so these members must stay in
  // this order.
  console::TerminalHost host{terminal};
  console::Console console{host};
  bool quit = false;
};

TEST(ViewerMain, StartScreenCellByCell) {
  ViewerRun run({});
  EXPECT_FALSE(run.quit);
  EXPECT_EQ(screenText(run.screen()),
            golden("start.txt", screenText(run.screen())));
  EXPECT_EQ(screenAttributes(run.screen()),
            golden("start.attr", screenAttributes(run.screen())));
  EXPECT_EQ(run.screen().palette()[13], 12);  // the brackets' crimson
  EXPECT_EQ(run.screen().mode(), 9);
  EXPECT_EQ(rowText(run.screen(), 23).substr(62), " 1 - 18");
  EXPECT_EQ(run.topLine(), 1);
}

TEST(ViewerMain, StatusTextAndNumberText) {
  EXPECT_EQ(numberText(1), " 1");
  EXPECT_EQ(numberText(120), " 120");
  EXPECT_EQ(numberText(-5), "-5");
  EXPECT_EQ(statusText(1), " 1 - 18      ");
  EXPECT_EQ(statusText(120), " 120 - 137      ");
}

struct KeyScript {
  const char* name;
  std::vector<std::string> keys;
  int expectedTop;
};

TEST(ViewerMain, KeysThroughTheWholeProgram) {
  const std::string d = "d";
  // A page moves 17 lines, one less than the 18 shown, so one line stays in view. Three d go from
  // 1 to 18, 35 and 52, and three ups then end at 49. The top is held between 1 and 120: u at 10
  // gives 1 rather than -7, and d at 119 gives 120 rather than 136.
  const KeyScript scripts[] = {
      {"Down",                          {down},                                     2  },
      {"Down in application mode",      {downApplication},                          2  },
      {"typed p",                       {"p"},                                      2  },
      {"Alt+F9",                        {altF9},                                    2  },
      {"Up at the first line",          {up},                                       1  },
      {"Up at 50",                      {d, d, d, up, up, up},                      49 },
      {"Alt+F1 at 50",                  {d, d, d, up, up, altF1},                   49 },
      {"typed h at 50",                 {d, d, d, up, up, "h"},                     1  },
      {"typed H at 50",                 {d, d, d, up, up, "H"},                     1  },
      {"E",                             {"e"},                                      120},
      {"Ctrl+F8",                       {ctrlF8},                                   120},
      {"Down after E",                  {"E", down},                                120},
      {"U at 10",                       {"d", up, up, up, up, up, up, up, up, "u"}, 1  },
      {"U at 35",                       {d, d, "u"},                                18 },
      {"Shift+F2 at 35",                {d, d, shiftF2},                            18 },
      {"Ctrl+End at 35",                {d, d, ctrlEnd},                            18 },
      {"D from 102 stays at 119",       {"e", "u", up, d},                          119},
      {"D again",                       {"e", "u", up, d, d},                       120},
      {"F10 pages down",                {f10},                                      18 },
      {"Ctrl+F7 pages down",            {ctrlF7},                                   18 },
      {"Home, End, Page Up do nothing", {down, home, end, pageUp},                  2  },
      {"Alt+Q does not quit",           {altQ, down},                               2  },
  };
  for (const KeyScript& script : scripts) {
    SCOPED_TRACE(script.name);
    ViewerRun run(script.keys);
    EXPECT_FALSE(run.quit);
    EXPECT_EQ(run.topLine(), script.expectedTop);
  }
}

TEST(ViewerMain, ShrinkingIndicatorLeavesNothingBehind) {
  // 100 -> 99: the indicator is one character shorter.
  ViewerRun run({"e", "u", up, up});
  EXPECT_EQ(run.topLine(), 101);
  // From 120, u leads to 103 and four ups to 99. On the way " 100 - 117" is replaced by " 99 -
  // 116", whose row must end without an old digit.
  ViewerRun shorter({"e", "u", up, up, up, up});
  EXPECT_EQ(shorter.topLine(), 99);
  EXPECT_EQ(rowText(shorter.screen(), 23).substr(62), " 99 - 116");
}

TEST(ViewerMain, QuitKeysSelectModeZeroAndDrawNothingAfter) {
  const std::vector<std::string> quitKeys = {"q", "Q", pageDown, altF10};
  for (const std::string& key : quitKeys) {
    SCOPED_TRACE(key);
    ViewerRun run({down, key});
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(run.screen().mode(), 0);
    EXPECT_EQ(screenText(run.screen()), std::string(25, '\n'));
    // One frame at start, one after Down; none after the quit key.
    EXPECT_EQ(run.terminal.writes.size(), 2u);
  }
}

TEST(ViewerMain, ABurstOfKeysIsDrawnOnce) {
  FakeTerminal terminal;
  // Without a delay, all four keys are waiting before the first frame is drawn. They lead to 1 + 3
  // + 17 = 21, and only that position is written.
  terminal.type(down + down + down + "d");
  console::TerminalHost host(terminal);
  console::Console console(host);
  EXPECT_THROW(runViewer(console), ScriptEnded);
  EXPECT_EQ(terminal.writes.size(), 1u);
  EXPECT_EQ(rowText(console.screen(), 23).substr(62), " 21 - 38");
}

}  // namespace
}  // namespace viewer
