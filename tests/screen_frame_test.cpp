/*
 * Draws the viewer's frame once per test through a console attached to a scripted host, then reads
 * the screen back row by row. The checks cover text, attributes, the cursor, foreground and
 * palette left behind, and that the host was shown nothing.
 */
#include "viewer/screen_frame.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/pictures.hpp"
#include "tests/support/script_host.hpp"

namespace viewer {
namespace {

using console::testing::attributeRow;
using console::testing::rowText;
using console::testing::ScriptHost;

class ScreenFrame : public ::testing::Test {
 protected:
  ScreenFrame() {
    console.setScreenMode(7);
    console.setScreenMode(9);
    drawFrame(console);
  }
  const console::Screen& screen() const { return console.screen(); }

  ScriptHost host;
  // Members are constructed in declaration order, and console is built from host, so host has to
  // stay above it.
  console::Console console{host};
};

// ═ takes several bytes in UTF-8, so the std::string(count, char) form used for blanks cannot
// repeat it.
std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i)
    text += piece;
  return text;
}

TEST_F(ScreenFrame, TitleFrameAndLegendRows) {
  EXPECT_EQ(rowText(screen(), 1),
            std::string(29, ' ') + "ZELVORAND TEXT VIEWER");
  EXPECT_EQ(attributeRow(screen(), 1), std::string(50, 'E'));
  EXPECT_EQ(rowText(screen(), 2), "╔" + repeated("═", 78) + "╗");
  for (int row = 3; row <= 20; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(rowText(screen(), row), "║" + std::string(78, ' ') + "║");
    EXPECT_EQ(attributeRow(screen(), row), std::string(80, '1'));
  }
  EXPECT_EQ(rowText(screen(), 21), "╚" + repeated("═", 78) + "╝");
  EXPECT_EQ(attributeRow(screen(), 21), std::string(80, '1'));
  EXPECT_EQ(attributeRow(screen(), 22), "");  // not a cell written
  EXPECT_EQ(rowText(screen(), 23),
            "   <Quit>   <Home>   <End>   <Up page>   <Down page>    Lines");
  // One hex digit per cell: D for the brackets and the blanks between buttons, A for a first
  // letter, 9 for the rest. Three blanks and <Quit> read DDDD, A, 999, D.
  EXPECT_EQ(attributeRow(screen(), 23),
            "DDDDA999DDDDDA999DDDDDA99DDDDDA999999DDDDDA99999999DBBBBBBBBB");
  EXPECT_EQ(attributeRow(screen(), 24), "");
  EXPECT_EQ(attributeRow(screen(), 25), "");
}

TEST_F(ScreenFrame, LeavesCursorForegroundAndThePaletteForTheLoop) {
  EXPECT_EQ(screen().cursor(), (console::Position{24, 1}));
  EXPECT_EQ(screen().foreground(), 11);
  console::Palette expected = console::defaultPalette();
  expected[13] = 12;  // the brackets, drawn before the change, too
  EXPECT_EQ(screen().palette(), expected);
}

TEST_F(ScreenFrame, ShowsNothingByItself) {
  EXPECT_TRUE(host.entered);
  EXPECT_TRUE(host.shown.empty());
}

}  // namespace
}  // namespace viewer
