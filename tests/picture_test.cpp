#include "console/output/picture.hpp"

#include <algorithm>
#include <string>
#include <vector>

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

// A black cell showing this glyph in white.
ShownCell glyphCell(char32_t glyph) {
  return {
      glyph, Rgb{0xFF,  0xFF, 0xFF},
       Rgb{    },
       true
  };
}

// Rows change places through the picture's table: each row shows what its
// source showed before the move, a source taken by two rows shows in both,
// and a row with none can be drawn anew without touching the others.
TEST(Picture, MovedRowsShowWhatTheirSourcesShowed) {
  struct Case {
    const char* name;
    std::vector<int> from;  // indexed from 1
    std::string after;      // each row's letter afterwards, '?' for any
  };
  const Case cases[] = {
      {"nothing moves",           {0, 1, 2, 3, 4, 5}, "abcde"},
      {"up one line, one drawn",  {0, 2, 3, 4, 5, 0}, "bcde?"},
      {"down one line in a band", {0, 1, 0, 2, 3, 5}, "a?bce"},
      {"one source for two rows", {0, 2, 2, 3, 4, 5}, "bbcde"},
      {"a source kept and moved", {0, 1, 1, 0, 0, 5}, "aa??e"},
      {"rows swapped",            {0, 2, 1, 3, 5, 4}, "baced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = 3;
    std::vector<ShownCell> cells;
    for (const char letter : std::string("abcde")) {
      cells.insert(cells.end(), width,
                   glyphCell(static_cast<char32_t>(letter)));
    }
    Picture picture(width, 5, cells);
    picture.moveRows(c.from);
    for (int row = 1; row <= 5; ++row) {
      ShownCell* cell = picture.row(row);
      const char letter = c.after[static_cast<std::size_t>(row - 1)];
      if (letter == '?') {
        // Drawn anew: writing it leaves every other row as it was.
        std::fill(cell, cell + width, glyphCell(U'#'));
        continue;
      }
      for (int col = 1; col <= width; ++col) {
        EXPECT_EQ(picture.at({row, col}).glyph, static_cast<char32_t>(letter))
            << "row " << row << ", column " << col;
      }
    }
    for (int row = 1; row <= 5; ++row) {
      const char letter = c.after[static_cast<std::size_t>(row - 1)];
      const char32_t shown = picture.at({row, width}).glyph;
      EXPECT_EQ(shown, letter == '?' ? U'#' : static_cast<char32_t>(letter))
          << "row " << row << " after the drawing";
    }
  }
}

// A band scrolled as a terminal scrolls it: its rows show what the rows
// `shift` below (above, when negative) showed; the rows that come in are
// the band's, to be drawn anew, and the rows outside it stay.
TEST(Picture, AScrolledBandMovesItsRowsOnly) {
  struct Case {
    int top;
    int bottom;
    int shift;
    std::string kept;  // each row's letter afterwards, '?' for one to draw
  };
  const Case cases[] = {
      {2, 4, 1,  "acd?e"},
      {2, 4, -1, "a?bce"},
      {1, 5, 2,  "cde??"},
      {1, 5, -2, "??abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shift) + " in rows " + std::to_string(c.top) +
                 "-" + std::to_string(c.bottom));
    std::vector<ShownCell> cells;
    for (const char letter : std::string("abcde"))
      cells.push_back(glyphCell(static_cast<char32_t>(letter)));
    Picture picture(1, 5, cells);
    picture.scrollRows(c.top, c.bottom, c.shift);
    std::string shown;
    for (int row = 1; row <= 5; ++row) {
      shown += static_cast<char>(picture.at({row, 1}).glyph);
    }
    for (std::size_t r = 0; r < shown.size(); ++r) {
      if (c.kept[r] == '?') shown[r] = '?';
    }
    EXPECT_EQ(shown, c.kept);
  }
}

// Pictures are compared by what they show, however their rows are stored.
TEST(Picture, PicturesAreAlikeByWhatTheyShow) {
  std::vector<ShownCell> cells;
  for (const char letter : std::string("abc"))
    cells.push_back(glyphCell(static_cast<char32_t>(letter)));
  Picture moved(1, 3, cells);
  moved.moveRows({0, 2, 3, 1});
  std::vector<ShownCell> rotated(cells.begin() + 1, cells.end());
  rotated.push_back(cells.front());
  EXPECT_EQ(moved, Picture(1, 3, rotated));
  EXPECT_NE(moved, Picture(1, 3, cells));
}

}  // namespace
}  // namespace console
