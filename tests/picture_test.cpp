#include "console/output/picture.hpp"

#include <string>

#include <gtest/gtest.h>

#include "console/output/utf8.hpp"

namespace console {
namespace {

// A terminal row of the picture as text, trailing blanks dropped.
std::string rowText(const Picture& picture, int row) {
  std::string text;
  for (int col = 1; col <= picture.width; ++col) {
    appendUtf8(text, picture.at({row, col}).glyph);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Mode 7 has 40 columns: each cell is shown as two terminal columns, its
// glyph and then a blank in the background colour, so that the screen is
// as wide as the 80-column one and centred the same way.
TEST(Picture, AFortyColumnModeShowsEachCellAsTwoColumns) {
  Screen screen;
  screen.setMode(7);
  screen.printText("AB");
  screen.moveCursor({25, 40});
  screen.printText("Z");
  struct Case {
    int width;
    int height;
    Position firstCell;  // where screen row 1, column 1 lands
  };
  for (const Case c : {
           Case{80,  25, {1, 1} },
           Case{100, 31, {4, 11}}
  }) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const Picture picture = pictureOf(screen, c.width, c.height);
    const std::string indent(static_cast<std::size_t>(c.firstCell.col - 1),
                             ' ');
    EXPECT_EQ(rowText(picture, c.firstCell.row), indent + "A B");
    EXPECT_EQ(rowText(picture, c.firstCell.row + 24),
              indent + std::string(78, ' ') + "Z");
    const ShownCell after = picture.at({c.firstCell.row, c.firstCell.col + 1});
    EXPECT_EQ(after, blankCell(displayColourRgb(screen.palette()[0])));
  }
}

}  // namespace
}  // namespace console
