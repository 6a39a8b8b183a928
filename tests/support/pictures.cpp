/*
 * Turns a screen into lines of glyphs or of attribute digits. Each row function first walks back
 * from the last column to find where the row ends, then builds the text from column 1; the
 * whole-screen functions join the rows.
 */
#include "tests/support/pictures.hpp"

#include "console/cp437.hpp"
#include "console/output/utf8.hpp"

namespace console::testing {

std::string rowText(const Screen& screen, int row) {
  int last = screen.columns();
  while (last > 0 &&
         cp437ToUnicode(screen.cellAt({row, last}).character) == U' ') {
    --last;
  }
  std::string text;
  for (int col = 1; col <= last; ++col) {
    appendUtf8(text, cp437ToUnicode(screen.cellAt({row, col}).character));
  }
  return text;
}

std::string attributeRow(const Screen& screen, int row) {
  int last = screen.columns();
  // The whole cell is compared, so a blank written in another attribute still counts.
  while (last > 0 && screen.cellAt({row, last}) == Cell{})
    --last;
  std::string digits;
  for (int col = 1; col <= last; ++col) {
    // The attribute is the index, so it must be 0 to 15.
    digits += "0123456789ABCDEF"[screen.cellAt({row, col}).attribute];
  }
  return digits;
}

std::string screenText(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= screen.rows(); ++row) {
    text += rowText(screen, row) + "\n";
  }
  return text;
}

std::string screenAttributes(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= screen.rows(); ++row) {
    text += attributeRow(screen, row) + "\n";
  }
  return text;
}

}  // namespace console::testing
