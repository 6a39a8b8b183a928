#include "console/pixels/screen_text.hpp"

#include <string>

#include <gtest/gtest.h>

namespace console {
namespace {

// Column n is character n: the frame's double lines and the PC's picture
// characters each one UTF-16 unit, blanks as spaces.
TEST(ScreenText, EachCellIsOneCharacterOfItsRow) {
  Screen screen;
  screen.setMode(9);
  screen.moveCursor({2, 1});
  screen.printText("\xC9\xCD\xBB Dear\x01\x80");
  std::u16string row(80, u'?');
  rowText(screen, 2, row.data());
  EXPECT_EQ(row,
            u"\u2554\u2550\u2557 Dear\u263A\u00C7" + std::u16string(70, u' '));
  rowText(screen, 25, row.data());
  EXPECT_EQ(row, std::u16string(80, u' '));
}

}  // namespace
}  // namespace console
