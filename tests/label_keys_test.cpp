/*
 * Checks labelKeyAt, which takes a screen and a cell and returns the letter key of the bracketed
 * word there, or nothing. One test draws the viewer's frame through a scripted host and sweeps its
 * legend row; the other prints short rows on a bare Screen to try the edges of the rule.
 */
#include "console/pixels/label_keys.hpp"

#include <optional>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "tests/support/script_host.hpp"
#include "viewer/screen_frame.hpp"

namespace console {
namespace {

// The viewer's legend, row 23: <Quit>   <Home>   <End>   <Up page>
// <Down page>, then the label Lines.
TEST(LabelKeys, EachCellOfALegendWordTypesItsLetter) {
  testing::ScriptHost host;
  Console console(host);
  console.setScreenMode(7);
  console.setScreenMode(9);
  viewer::drawFrame(console);
  struct Word {
    int from, to;  // columns, brackets included
    char key;
  };
  const Word words[] = {
      {4,  9,  'q'},
      {13, 18, 'h'},
      {22, 26, 'e'},
      {30, 38, 'u'},
      {42, 52, 'd'},
  };
  for (int col = 1; col <= 80; ++col) {
    SCOPED_TRACE(col);
    std::optional<char> want;
    for (const Word& w : words) {
      if (col >= w.from && col <= w.to) want = w.key;
    }
    // The gaps are checked too, so a label that spread past its bracket would show: column 9 is
    // still 'q', column 10 is empty.
    EXPECT_EQ(labelKeyAt(console.screen(), {23, col}), want);
  }
  // The title, the frame and the window are no labels.
  for (const Position cell : {
           Position{1,  35},
           Position{2,  1 },
           Position{3,  2 },
           Position{22, 5 },
           Position{24, 5 }
  }) {
    EXPECT_EQ(labelKeyAt(console.screen(), cell), std::nullopt);
  }
}

TEST(LabelKeys, OnlyABracketedWordIsALabel) {
  struct LabelCase {
    const char* row;
    int col;
    std::optional<char> key;
  };
  // A label needs both brackets and a letter right after the opening one; the key is that letter
  // in lower case. In "<A> <B>" column 4 lies between two labels and belongs to neither, while 5
  // is already the bracket of B.
  const LabelCase cases[] = {
      {"<Quit>",  3,  'q'         },
      {"a <b> c", 1,  std::nullopt},
      {"<> x",    1,  std::nullopt},
      {"< 1>",    2,  std::nullopt},
      {"<Ab",     2,  std::nullopt},
      {"Ab>",     2,  std::nullopt},
      {"<A> <B>", 4,  std::nullopt},
      {"<A> <B>", 5,  'b'         },
      {"x>y<z",   3,  std::nullopt},
      {"<Quit>",  81, std::nullopt},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.row);
    Screen screen;
    screen.setMode(9);
    screen.printText(c.row);
    EXPECT_EQ(labelKeyAt(screen, {1, c.col}), c.key);
  }
}

}  // namespace
}  // namespace console
