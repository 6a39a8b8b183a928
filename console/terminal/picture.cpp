/*
 * Turns a screen's character cells into a grid of terminal cells, each a Unicode glyph with a
 * foreground and a background colour. Both builders fill the whole grid with blanks in palette
 * entry 0 first, then write only the cells that show something. Positions count from 1, row before
 * column, and the screen sits centred, or cut at the right and bottom where the terminal is
 * smaller.
 */
#include "console/terminal/picture.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/cp437.hpp"

namespace console {

ShownCell blankCell(Rgb background) {
  return {U' ', Rgb{}, background, true};
}

// Every cell is marked not known, unlike the cells of the two builders below, which are all known.
Picture Picture::unknown(int width, int height) {
  ShownCell unknownCell;
  unknownCell.known = false;
  return {width, height,
          std::vector<ShownCell>(gridSize(width, height), unknownCell), false,
          Position{}};
}

// The clamp to 0 keeps the origin at 1 or more, so a small terminal loses the far edges, never the
// first row or column. An odd spare row or column goes to the bottom or right.
Position screenOrigin(int terminalWidth, int terminalHeight) {
  const int screenRows = modeTable.front().rows;
  const int screenColumns = modeTable.front().columns;
  return {std::max(0, (terminalHeight - screenRows) / 2) + 1,
          std::max(0, (terminalWidth - screenColumns) / 2) + 1};
}

Picture pictureOf(const Screen& screen, int terminalWidth, int terminalHeight) {
  const Palette& palette = screen.palette();
  const Rgb background = displayColourRgb(palette[0]);
  Picture picture{
      terminalWidth, terminalHeight,
      std::vector<ShownCell>(gridSize(terminalWidth, terminalHeight),
                             blankCell(background)),
      false, Position{}};

  const Position origin = screenOrigin(terminalWidth, terminalHeight);
  // A screen with half of minimumColumns gets a cellWidth of 2: its column 3 lands at origin.col +
  // 4, and the terminal column after each glyph stays blank.
  const int cellWidth = minimumColumns / screen.columns();
  auto terminalPosition = [&](Position cell) {
    return Position{origin.row + cell.row - 1,
                    origin.col + (cell.col - 1) * cellWidth};
  };
  auto onTerminal = [&](Position at) {
    return at.row >= 1 && at.row <= terminalHeight && at.col >= 1 &&
           at.col <= terminalWidth;
  };

  std::array<Rgb, attributeCount> colours;
  for (std::size_t a = 0; a < colours.size(); ++a) {
    colours[a] = displayColourRgb(palette[a]);
  }
  for (int row = 1; row <= screen.rows(); ++row) {
    const int terminalRow = origin.row + row - 1;
    if (terminalRow > terminalHeight) break;
    for (int col = 1; col <= screen.columns(); ++col) {
      const int terminalCol = origin.col + (col - 1) * cellWidth;
      if (terminalCol > terminalWidth) break;
      const Cell& cell = screen.cellAt({row, col});
      // The attribute gives only the foreground, so a space has nothing to add to the blank
      // already there.
      if (cell.character == ' ') continue;
      const char32_t glyph = cp437ToUnicode(cell.character);
      if (glyph == U' ') continue;
      picture.at({terminalRow, terminalCol}) = {
          glyph, colours[static_cast<std::size_t>(cell.attribute)], background,
          true};
    }
  }

  if (screen.showsCursor()) {
    const Position at = terminalPosition(screen.cursor());
    // The cursor did not pass the loop's edge checks; off the terminal it stays hidden.
    if (onTerminal(at)) {
      picture.cursorVisible = true;
      picture.cursor = at;
    }
  }
  return picture;
}

Picture tooSmallNotice(int terminalWidth, int terminalHeight) {
  const Palette palette = defaultPalette();
  const Rgb background = displayColourRgb(palette[0]);
  const Rgb foreground = displayColourRgb(palette[15]);
  Picture picture{
      terminalWidth, terminalHeight,
      std::vector<ShownCell>(gridSize(terminalWidth, terminalHeight),
                             blankCell(background)),
      false, Position{}};

  // Longest first; the first one that fits is shown, cut if nothing does.
  constexpr std::string_view notices[] = {
      "Please make the terminal at least 80 columns by 24 rows",
      "Need at least 80x24",
      "80x24",
  };
  std::string_view notice = notices[std::size(notices) - 1];
  for (std::string_view candidate : notices) {
    if (static_cast<int>(candidate.size()) <= terminalWidth) {
      notice = candidate;
      break;
    }
  }
  notice = notice.substr(0, static_cast<std::size_t>(terminalWidth));
  // With no rows, the row below would come out as 0, outside the grid.
  if (terminalHeight < 1) return picture;

  // At 40 columns the 19-character notice is chosen and starts at column 21 / 2 + 1 = 11.
  const int row = (terminalHeight + 1) / 2;
  const int firstCol =
      (terminalWidth - static_cast<int>(notice.size())) / 2 + 1;
  for (std::size_t i = 0; i < notice.size(); ++i) {
    const Position at{row, firstCol + static_cast<int>(i)};
    if (notice[i] != ' ') {
      picture.at(at) = {static_cast<char32_t>(notice[i]), foreground,
                        background, true};
    }
  }
  return picture;
}

}  // namespace console
