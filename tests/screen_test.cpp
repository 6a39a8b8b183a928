/*
 * Moves the cursor, prints and changes modes on a Screen, then reads the cells, cursor and version
 * numbers back. Rows and columns count from 1. The early tests pin down when text wraps, breaks to
 * a new row or scrolls; the later ones check that row versions grow just where cells changed.
 */
#include "console/screen.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pictures.hpp"

namespace console {
namespace {

using testing::attributeRow;
using testing::rowText;

Screen modeNine() {
  Screen screen;
  screen.setMode(9);
  return screen;
}

TEST(Screen, FullRowLineEndMovesDownExactlyOneRow) {
  Screen screen = modeNine();
  screen.moveCursor({2, 1});
  // The 80th character leaves the cursor on row 2 with the wrap pending, and the line end then
  // uses up that one move. Wrapping at once and then ending the line would land on row 4.
  screen.printLine(std::string(80, 'x'));
  EXPECT_EQ(screen.cursor(), (Position{3, 1}));
  EXPECT_EQ(rowText(screen, 2), std::string(80, 'x'));
  EXPECT_EQ(rowText(screen, 3), "");
}

TEST(Screen, EmptyLineEndOnlyMovesTheCursor) {
  Screen screen = modeNine();
  screen.moveCursor({22, 5});
  screen.printLine("");
  EXPECT_EQ(screen.cursor(), (Position{23, 1}));
  // An empty attribute row means that no cell was written, so a line end must not even paint
  // blanks.
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(attributeRow(screen, row), "");
}

TEST(Screen, WrapIsDeferredUntilTheNextCharacter) {
  Screen screen = modeNine();
  screen.moveCursor({4, 79});
  screen.printText("ab");  // fits exactly: no break before it
  EXPECT_EQ(screen.cursor(), (Position{4, 80}));
  EXPECT_EQ(rowText(screen, 5), "");
  // Columns 79 and 80 took "ab" with the cursor held at 80; c goes to row 5, column 1, and moves
  // the cursor on to column 2.
  screen.printText("c");  // the deferred wrap happens now
  EXPECT_EQ(rowText(screen, 4), std::string(78, ' ') + "ab");
  EXPECT_EQ(rowText(screen, 5), "c");
  EXPECT_EQ(screen.cursor(), (Position{5, 2}));
}

TEST(Screen, MovingTheCursorCancelsAPendingWrap) {
  Screen screen = modeNine();
  screen.moveCursor({6, 80});
  screen.printText("a");
  screen.moveCursor({6, 10});
  // With the wrap still pending, b would land on row 7, column 1, instead of column 10 here.
  screen.printText("b");
  EXPECT_EQ(screen.cursor(), (Position{6, 11}));
  EXPECT_EQ(rowText(screen, 7), "");
}

TEST(Screen, TextLongerThanTheRestOfTheRowStartsOnTheNextRow) {
  Screen screen = modeNine();
  screen.moveCursor({5, 70});
  // Columns 70 to 80 hold 11 characters, so a text of 20 moves to row 6 whole instead of being
  // split.
  screen.printText(std::string(20, 'y'));
  EXPECT_EQ(rowText(screen, 5), "");
  EXPECT_EQ(rowText(screen, 6), std::string(20, 'y'));

  // From column 1 nothing breaks first: the text simply wraps.
  screen.moveCursor({8, 1});
  screen.printText(std::string(100, 'z'));
  EXPECT_EQ(rowText(screen, 8), std::string(80, 'z'));
  EXPECT_EQ(rowText(screen, 9), std::string(20, 'z'));

  // A text that exactly fills the rest of the row stays on it.
  screen.moveCursor({11, 71});
  screen.printText(std::string(10, 'w'));
  EXPECT_EQ(rowText(screen, 11), std::string(70, ' ') + std::string(10, 'w'));
}

TEST(Screen, LineEndsOnRows24And25ScrollRowsOneTo24) {
  for (int row : {24, 25}) {
    SCOPED_TRACE(row);
    Screen screen = modeNine();
    // A colour other than 0, so that a row blanked in attribute 0 can be told from one cleared in
    // the current foreground.
    screen.setForeground(5);
    for (int r = 1; r <= 25; ++r) {
      screen.moveCursor({r, 1});
      // printText rather than printLine: a line end on row 24 or 25 would already scroll while the
      // rows are being filled.
      screen.printText(std::to_string(r));
    }
    screen.moveCursor({row, 40});
    screen.printLine("");
    EXPECT_EQ(screen.cursor(), (Position{24, 1}));
    EXPECT_EQ(rowText(screen, 1), "2");
    EXPECT_EQ(rowText(screen, 23), "24");
    EXPECT_EQ(rowText(screen, 24), "");
    EXPECT_EQ(attributeRow(screen, 24), "");  // blanked in attribute 0
    EXPECT_EQ(rowText(screen, 25), "25");     // row 25 does not move
  }
}

TEST(Screen, BlankRepaintsTheCellWhole) {
  Screen screen = modeNine();
  screen.setForeground(12);
  screen.printText("abc");
  screen.moveCursor({1, 2});
  screen.setForeground(3);
  // A space replaces both character and attribute: the middle cell goes from b in C to a blank in
  // 3, so the attribute is stored even where no glyph shows.
  screen.printText(" ");
  EXPECT_EQ(rowText(screen, 1), "a c");
  EXPECT_EQ(attributeRow(screen, 1), "C3C");
}

TEST(Screen, ModeChangeStartsFreshAndTheSameModeChangesNothing) {
  Screen screen = modeNine();
  EXPECT_EQ(screen.foreground(), 15);
  screen.setForeground(4);
  screen.setPaletteEntry(13, 12);
  screen.moveCursor({10, 10});
  screen.printText("kept");

  // Setting the mode already in force keeps cells, palette and foreground; the switch to mode 0
  // further down resets all three and the cursor.
  screen.setMode(9);
  EXPECT_EQ(rowText(screen, 10), std::string(9, ' ') + "kept");
  EXPECT_EQ(screen.palette()[13], 12);
  EXPECT_EQ(screen.foreground(), 4);

  screen.setMode(0);
  EXPECT_EQ(rowText(screen, 10), "");
  EXPECT_EQ(screen.palette(), defaultPalette());
  EXPECT_EQ(screen.foreground(), 7);  // light grey on black
  EXPECT_EQ(screen.cursor(), (Position{1, 1}));
  EXPECT_TRUE(screen.showsCursor());
}

TEST(Screen, FortyColumnModeWrapsAtColumnForty) {
  Screen screen;
  screen.setMode(7);
  EXPECT_EQ(screen.columns(), 40);
  EXPECT_FALSE(screen.showsCursor());
  screen.printLine(std::string(40, 'm'));
  EXPECT_EQ(screen.cursor(), (Position{2, 1}));
}

// Which rows a change marks as changed: the rows whose cells it changes,
// and no other; a host compares only those.
TEST(Screen, RowVersionsMarkTheRowsWhoseCellsChanged) {
  struct Case {
    const char* name;
    void (*change)(Screen&);
    std::vector<int> rows;  // that change
  };
  // Every change starts from a screen with "ready" on row 2 in attribute 15, so printing it again
  // alters nothing and marks no row. A scroll marks rows 1 to 24 although most were blank before
  // and after.
  const Case cases[] = {
      {"a line on row 3",
       [](Screen& s) {
         s.moveCursor({3, 4});
         s.printLine("text");
       }, {3}                                                   },
      {"the same line again changes nothing",
       [](Screen& s) {
         s.moveCursor({2, 1});
         s.printLine("ready");
       }, {}                                                    },
      {"one cell of it in another attribute",
       [](Screen& s) {
         s.moveCursor({2, 1});
         s.setForeground(3);
         s.printText("r");
       }, {2}                                                   },
      {"its last character, past a byte of another attribute",
       [](Screen& s) {
         s.moveCursor({2, 1});
         s.printText("read\xB1");
       }, {2}                                                   },
      {"text running over into the next row",
       [](Screen& s) {
         s.moveCursor({5, 1});
         s.printText(std::string(81, 'x'));
       }, {5, 6}                                                },
      {"text that does not fit breaks before it",
       [](Screen& s) {
         s.moveCursor({5, 79});
         s.printText("abc");
       }, {6}                                                   },
      {"the last column alone",
       [](Screen& s) {
         s.moveCursor({7, 80});
         s.printText("z");
       }, {7}                                                   },
      {"a line end on row 24 scrolls rows 1-24",
       [](Screen& s) {
         s.moveCursor({24, 1});
         s.printLine("");
       }, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
        13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"a cursor move or the palette changes no cell",
       [](Screen& s) {
         s.moveCursor({9, 9});
         s.setPaletteEntry(3, 20);
       }, {}                                                    },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = modeNine();
    screen.moveCursor({2, 1});
    screen.printLine("ready");
    // Taken after the setup, so that versions above it can come only from the change under test.
    const std::uint64_t seen = screen.version();
    c.change(screen);
    std::vector<int> changed;
    for (int row = 1; row <= screen.rows(); ++row) {
      if (screen.rowVersion(row) > seen) changed.push_back(row);
    }
    EXPECT_EQ(changed, c.rows);
    // The screen's own version grows for each of these changes, even a cursor or palette one,
    // whereas cellsVersion() stays put unless a row changed.
    EXPECT_GT(screen.version(), seen);
    // The latest of them, or nothing new where no row changed.
    std::uint64_t latest = 0;
    for (int row = 1; row <= screen.rows(); ++row)
      latest = std::max(latest, screen.rowVersion(row));
    EXPECT_EQ(screen.cellsVersion(), latest);
    EXPECT_EQ(screen.cellsVersion() > seen, !c.rows.empty());
  }
  // A new mode clears every row.
  Screen screen;
  const std::uint64_t seen = screen.version();
  screen.setMode(7);
  for (int row = 1; row <= screen.rows(); ++row)
    EXPECT_GT(screen.rowVersion(row), seen) << "row " << row;
}

// A run written over cells that hold its characters changes them when any
// of their attributes differs, wherever in the run that cell is.
TEST(Screen, ARunOverAnotherAttributeAnywhereInItIsAChange) {
  const std::string text = "ready";
  // The odd cell walks through the run. For column 3 the a is rewritten in attribute 3 while the
  // rest stays F; printing "ready" in F again must count as a change although each character is
  // the same. Comparing the first or last cell alone would miss it.
  for (int odd = 1; odd <= static_cast<int>(text.size()); ++odd) {
    SCOPED_TRACE("column " + std::to_string(odd));
    Screen screen = modeNine();
    screen.moveCursor({2, 1});
    screen.printText(text);
    screen.setForeground(3);
    screen.moveCursor({2, odd});
    screen.printText(text.substr(static_cast<std::size_t>(odd - 1), 1));
    screen.setForeground(15);
    const std::uint64_t seen = screen.version();
    screen.moveCursor({2, 1});
    screen.printText(text);
    EXPECT_GT(screen.rowVersion(2), seen);
    EXPECT_EQ(rowText(screen, 2), text);
    EXPECT_EQ(attributeRow(screen, 2), "FFFFF");
  }
}

}  // namespace
}  // namespace console
