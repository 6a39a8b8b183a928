#include "console/output/terminal_display.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/output/picture.hpp"
#include "tests/support/random_console.hpp"
#include "tests/support/replay_terminal.hpp"

namespace console {
namespace {

using testing::RandomConsole;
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

// The display compares only the rows the screen says changed; the screen
// must still come out whole, frame after frame, through resizes and
// terminals cleared by others.
TEST(TerminalDisplay, RandomScreensComeOutWhole) {
  const TerminalSize sizes[] = {
      {80,  24},
      {80,  25},
      {100, 30}
  };
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomConsole console(seed);
    TerminalSize size = sizes[seed % 3];
    ReplayTerminal terminal(size.columns, size.rows);
    TerminalDisplay display;
    display.reset(size);
    for (int frame = 0; frame < 120; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      for (int n = console.pick(1, 4); n > 0; --n)
        console.step();
      if (console.pick(0, 40) == 0) {
        size = sizes[static_cast<std::size_t>(console.pick(0, 2))];
        terminal = ReplayTerminal(size.columns, size.rows);
        display.invalidate(size);
      } else if (console.pick(0, 40) == 0) {
        terminal.scramble();
        display.invalidate(size);
      }
      ASSERT_NO_THROW(terminal.frame(display.frame(console.screen(), size)));
      const Picture wanted =
          pictureOf(console.screen(), size.columns, size.rows);
      const Picture shown = terminal.picture();
      for (int row = 1; row <= size.rows; ++row) {
        for (int col = 1; col <= size.columns; ++col) {
          const ShownCell& got = shown.at({row, col});
          const ShownCell& want = wanted.at({row, col});
          ASSERT_TRUE(got.known && sameCell(got, want))
              << "row " << row << " col " << col << ": "
              << static_cast<std::uint32_t>(got.glyph) << " known " << got.known
              << ", wanted " << static_cast<std::uint32_t>(want.glyph);
        }
      }
      EXPECT_EQ(shown.cursorVisible, wanted.cursorVisible);
      if (wanted.cursorVisible) {
        EXPECT_EQ(shown.cursor, wanted.cursor);
      }
      EXPECT_EQ(display.frame(console.screen(), size), "");
    }
  }
}

// Rows 3-20 from line `top` on, as the viewer draws its window.
void window(Screen& screen, int top, int foreground) {
  screen.setForeground(foreground);
  for (int j = 0; j < 18; ++j) {
    screen.moveCursor({3 + j, 4});
    screen.printText("line " + std::to_string(top + j) + " of the text");
  }
}

// A row that holds what its neighbour held is taken from the terminal's
// picture rather than drawn again, and must be what the screen shows: the
// same characters in another attribute are another row, and a row the
// terminal does not show is no row to take.
TEST(TerminalDisplay, RowsMovedByALineComeOutAsTheScreenHasThem) {
  struct Case {
    const char* name;
    TerminalSize size;
    void (*change)(Screen&);
  };
  const Case cases[] = {
      {"a line down",                            {80, 25}, [](Screen& s) { window(s, 2, 4); }},
      {"a line up",                              {80, 25}, [](Screen& s) { window(s, 0, 4); }},
      {"a line down in another colour",
       {80, 25},
       [](Screen& s) { window(s, 2, 5); }                                                    },
      {"the screen's own scroll",
       {80, 25},
       [](Screen& s) {
         s.moveCursor({24, 1});
         s.printLine("");
       }                                                                                     },
      {"the screen's own scroll, 24 rows shown",
       {80, 24},
       [](Screen& s) {
         s.moveCursor({24, 1});
         s.printLine("");
       }                                                                                     },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.setMode(9);
    window(screen, 1, 4);
    // The screen's scroll takes this up, and row 25's blank into row 24.
    screen.moveCursor({24, 1});
    screen.printText("the last row");
    TerminalDisplay display;
    display.reset(c.size);
    ReplayTerminal terminal(c.size.columns, c.size.rows);
    terminal.frame(display.frame(screen, c.size));
    c.change(screen);
    terminal.frame(display.frame(screen, c.size));
    EXPECT_EQ(terminal.picture(),
              pictureOf(screen, c.size.columns, c.size.rows));
    EXPECT_EQ(display.frame(screen, c.size), "");
  }
}

TEST(TerminalDisplay, RedrawingWhatIsShownWritesNothing) {
  Screen screen;
  screen.setMode(9);
  screen.moveCursor({3, 4});
  screen.printLine("a line of the window");
  TerminalDisplay display;
  display.reset({80, 25});
  ReplayTerminal terminal(80, 25);
  terminal.frame(display.frame(screen, {80, 25}));
  screen.moveCursor({3, 4});
  screen.printLine("a line of the window");
  EXPECT_EQ(display.frame(screen, {80, 25}), "");
  screen.moveCursor({3, 4});
  screen.printLine("a line of the widow");
  const std::string bytes = display.frame(screen, {80, 25});
  EXPECT_NE(bytes, "");
  EXPECT_LE(bytes.size(), 40u);
  terminal.frame(bytes);
  EXPECT_EQ(terminal.picture().at({3, 20}).glyph, U'd');
  EXPECT_EQ(terminal.picture().at({3, 21}).glyph, U'o');
}

TEST(TerminalDisplay, TooSmallAndBackAgain) {
  Screen screen;
  screen.setMode(9);
  screen.setForeground(14);
  screen.printLine("TITLE");
  TerminalDisplay display;
  display.reset({80, 25});
  ReplayTerminal small(60, 20);
  display.invalidate({60, 20});
  small.frame(display.frame(screen, {60, 20}));
  EXPECT_EQ(small.picture(), tooSmallNotice(60, 20));
  // The screen changes while the notice is up, then the terminal grows.
  screen.printLine("more");
  ReplayTerminal big(80, 25);
  display.invalidate({80, 25});
  big.frame(display.frame(screen, {80, 25}));
  EXPECT_EQ(big.picture(), pictureOf(screen, 80, 25));
}

}  // namespace
}  // namespace console
