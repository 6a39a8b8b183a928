#include "console/terminal/terminal_display.hpp"

#include <string>

#include <gtest/gtest.h>

#include "console/terminal/picture.hpp"
#include "tests/support/replay_terminal.hpp"

namespace console {
namespace {

using testing::ReplayTerminal;

Screen titledScreen() {
  Screen screen;
  screen.setMode(9);
  screen.moveCursor({1, 30});
  screen.printText("ZELVORAND TEXT VIEWER");
  return screen;
}

// What a terminal showing garbage shows after one frame, the replay
// terminal being `shownWidth` x `shownHeight`: bytes addressed outside it
// are refused.
Picture afterFirstFrame(TerminalSize reported, int shownWidth,
                        int shownHeight) {
  TerminalDisplay display;
  display.reset(reported);
  ReplayTerminal terminal(shownWidth, shownHeight);
  terminal.frame(display.frame(titledScreen(), reported));
  return terminal.picture();
}

TEST(TerminalDisplay, OneSideTooShortShowsTheNoticeInstead) {
  for (const TerminalSize size : {
           TerminalSize{80, 23},
           TerminalSize{79, 24}
  }) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" +
                 std::to_string(size.rows));
    EXPECT_EQ(afterFirstFrame(size, size.columns, size.rows),
              tooSmallNotice(size.columns, size.rows));
  }
  EXPECT_EQ(afterFirstFrame({80, 24}, 80, 24),
            pictureOf(titledScreen(), 80, 24));
}

// A terminal that misreports its size as past belief is drawn only the
// notice, in the corner an 80x24 terminal has: what it costs is bounded,
// and a terminal that is really that small shows it.
TEST(TerminalDisplay, ASizePastBeliefIsDrawnTheNoticeInABoundedCorner) {
  for (const TerminalSize size : {
           TerminalSize{65535, 65535},
           TerminalSize{2000,  40   },
           TerminalSize{100,   600  }
  }) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" +
                 std::to_string(size.rows));
    EXPECT_EQ(afterFirstFrame(size, 80, 24), tooSmallNotice(80, 24));
  }
}

// A terminal with no columns or no rows is written nothing, and all of it
// is drawn once it has a size again.
TEST(TerminalDisplay, ASideOfZeroIsWrittenNothing) {
  for (const TerminalSize size : {
           TerminalSize{0,  25},
           TerminalSize{80, 0 },
           TerminalSize{0,  0 }
  }) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" +
                 std::to_string(size.rows));
    Screen screen = titledScreen();
    TerminalDisplay display;
    display.reset({80, 25});
    EXPECT_NE(display.frame(screen, {80, 25}), "");
    EXPECT_EQ(display.frame(screen, size), "");  // resized, not yet told
    display.invalidate(size);
    screen.printText(" and more");
    EXPECT_EQ(display.frame(screen, size), "");
    display.invalidate({80, 25});
    ReplayTerminal terminal(80, 25);
    terminal.frame(display.frame(screen, {80, 25}));
    EXPECT_EQ(terminal.picture(), pictureOf(screen, 80, 25));
  }
}

}  // namespace
}  // namespace console
