#include "console/screen.hpp"

#include <string>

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
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(attributeRow(screen, row), "");
}

TEST(Screen, WrapIsDeferredUntilTheNextCharacter) {
  Screen screen = modeNine();
  screen.moveCursor({4, 79});
  screen.printText("ab");  // fits exactly: no break before it
  EXPECT_EQ(screen.cursor(), (Position{4, 80}));
  EXPECT_EQ(rowText(screen, 5), "");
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
  screen.printText("b");
  EXPECT_EQ(screen.cursor(), (Position{6, 11}));
  EXPECT_EQ(rowText(screen, 7), "");
}

TEST(Screen, TextLongerThanTheRestOfTheRowStartsOnTheNextRow) {
  Screen screen = modeNine();
  screen.moveCursor({5, 70});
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
    screen.setForeground(5);
    for (int r = 1; r <= 25; ++r) {
      screen.moveCursor({r, 1});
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

}  // namespace
}  // namespace console
