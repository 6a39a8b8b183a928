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

// What a terminal showing garbage shows after one frame, the terminal
// model being `shown` large: it refuses bytes addressed outside it.
Picture afterFirstFrame(TerminalSize reported, TerminalSize shown) {
  TerminalDisplay display;
  display.reset(reported);
  ReplayTerminal terminal(shown.columns, shown.rows);
  terminal.frame(display.frame(titledScreen(), reported));
  return terminal.picture();
}

// A terminal too small by one in either direction shows the notice. One
// that misreports its size as past belief is drawn only the notice, in the
// corner an 80x24 terminal has: what that costs is bounded, and a terminal
// that is really that small shows it.
TEST(TerminalDisplay, TheFirstFrameShowsTheScreenOrTheNotice) {
  struct Case {
    TerminalSize reported;
    TerminalSize shown;  // what the terminal really has
    bool showsScreen;
  };
  const Case cases[] = {
      {{80, 24},       {80, 24},  true },
      {{100, 30},      {100, 30}, true },
      {{80, 23},       {80, 23},  false},
      {{79, 24},       {79, 24},  false},
      {{65535, 65535}, {80, 24},  false},
      {{2000, 40},     {80, 24},  false},
      {{100, 600},     {80, 24},  false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sizeText(c.reported));
    EXPECT_EQ(afterFirstFrame(c.reported, c.shown),
              c.showsScreen
                  ? pictureOf(titledScreen(), c.shown.columns, c.shown.rows)
                  : tooSmallNotice(c.shown.columns, c.shown.rows));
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
    SCOPED_TRACE(sizeText(size));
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
