/*
 * Turns a screen of character codes and attributes into the cells a terminal of a given size
 * shows, and keeps them cheap to move and compare. pictureOf fills a picture with background and
 * draws each row over it; redrawRows draws only the rows it is given, and both then place the
 * cursor. Rows are reached through a table of slots, which a move reorders. Comparison is by raw
 * bytes, so code that writes a cell has to set all twelve.
 */
#include "console/output/picture.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <utility>

#include "console/cp437.hpp"

namespace console {

ShownCell blankCell(Rgb background) {
  return {U' ', Rgb{}, background, true};
}

// Row r starts in slot r - 1. A negative height gives an empty table instead of wrapping to a huge
// size. Slots have 16 bits and moveRows uses UINT16_MAX as a mark, so the height may not exceed
// that.
Picture::Picture(int columns, int rows, std::vector<ShownCell> cells,
                 bool cursorShown, Position cursorAt)
    : width(columns),
      height(rows),
      cursorVisible(cursorShown),
      cursor(cursorAt),
      cells_(std::move(cells)),
      slots_(static_cast<std::size_t>(std::max(rows, 0))) {
  std::iota(slots_.begin(), slots_.end(), std::uint16_t{0});
}

// The known flag is among the bytes compared, so these cells equal no drawn cell, not even a black
// blank.
Picture Picture::unknown(int width, int height) {
  ShownCell unknownCell;
  unknownCell.known = false;
  return {width, height,
          std::vector<ShownCell>(gridSize(width, height), unknownCell)};
}

// With three rows and sources 2, 3, 0, slots 0 1 2 become 1 2 0: rows 1 and 2 take over their
// sources' slots, and row 3 gets the one left, stale cells included.
void Picture::moveRows(const std::vector<int>& from) {
  const auto rows = static_cast<std::size_t>(height);
  taken_.assign(rows, 0);
  movedSlots_.assign(rows, UINT16_MAX);
  auto take = [&](std::size_t r, std::uint16_t slot) {
    movedSlots_[r] = slot;
    taken_[slot] = 1;
  };
  // The rows that stay, then the rows that move where their cells are
  // still free; the rest are copied, or left to be drawn anew, in cells
  // that nobody took.
  for (std::size_t r = 0; r < rows; ++r) {
    if (from[r + 1] == static_cast<int>(r + 1)) take(r, slots_[r]);
  }
  // When rows share a source, the first takes its slot, unless the source row itself stays; the
  // others are copied below.
  for (std::size_t r = 0; r < rows; ++r) {
    const int source = from[r + 1];
    if (source == 0 || source == static_cast<int>(r + 1)) continue;
    const std::uint16_t slot = slots_[static_cast<std::size_t>(source - 1)];
    if (!taken_[slot]) take(r, slot);
  }
  std::uint16_t free = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    if (movedSlots_[r] != UINT16_MAX) continue;
    // This cannot run off the end: there are as many slots as rows, so while a row lacks one, one
    // is free.
    while (taken_[free])
      ++free;
    take(r, free);
    if (from[r + 1] != 0) {
      // row() still reads through the old table, as the swap comes last. The source's slot is
      // already taken, so no copy overwrites cells a later one needs.
      std::memcpy(
          cells_.data() + std::size_t{free} * static_cast<std::size_t>(width),
          row(from[r + 1]),
          static_cast<std::size_t>(width) * sizeof(ShownCell));
    }
  }
  slots_.swap(movedSlots_);
}

// For rows 2 to 5 and a shift of 1, slots 1 2 3 4 become 2 3 4 1, so row 5 holds row 2's old cells
// until drawn. The shift may not exceed the band's height. Row hashes are the caller's to rotate.
void Picture::scrollRows(int top, int bottom, int shift) {
  const auto first = slots_.begin() + (top - 1);
  const auto last = slots_.begin() + bottom;
  if (shift > 0) {
    std::rotate(first, first + shift, last);
  } else if (shift < 0) {
    std::rotate(first, last + shift, last);
  }
}

bool operator==(const Picture& a, const Picture& b) {
  // Sizes go first, since sameRow reads b's width from both rows. A hidden cursor's position
  // counts too; placeCursor resets it so that hidden cursors compare alike.
  if (a.width != b.width || a.height != b.height ||
      a.cursorVisible != b.cursorVisible || !(a.cursor == b.cursor)) {
    return false;
  }
  for (int row = 1; row <= a.height; ++row) {
    if (!sameRow(a, row, b, row)) return false;
  }
  return true;
}

bool sameRow(const Picture& a, int aRow, const Picture& b, int bRow) {
  return std::memcmp(a.row(aRow), b.row(bRow),
                     sizeof(ShownCell) * static_cast<std::size_t>(b.width)) ==
         0;
}

// The first mode's size is used whatever mode the screen is in. With 80x25, a 100x31 terminal
// gives row 4, column 11; a smaller terminal is clamped to 1.
Position screenOrigin(int terminalWidth, int terminalHeight) {
  const int screenRows = modeTable.front().rows;
  const int screenColumns = modeTable.front().columns;
  return {std::max(0, (terminalHeight - screenRows) / 2) + 1,
          std::max(0, (terminalWidth - screenColumns) / 2) + 1};
}

namespace {

// Where the screen's cells land on the terminal, and in what colours.
struct Layout {
  Position origin;
  int cellWidth;  // terminal columns a cell takes
  ShownCell blank;
  // What follows a cell's glyph (its colours and the rest) when it shows a
  // glyph in each attribute, and, sixteen on, when it shows a blank.
  std::array<std::uint64_t, std::size_t{2} * attributeCount> looks;
};

// The bytes of a cell after its glyph, as one number.
constexpr std::size_t lookOffset = offsetof(ShownCell, foreground);
static_assert(sizeof(ShownCell) - lookOffset == sizeof(std::uint64_t));
std::uint64_t lookOf(const ShownCell& cell) {
  std::uint64_t look = 0;
  std::memcpy(&look, reinterpret_cast<const char*>(&cell) + lookOffset,
              sizeof look);
  return look;
}

// For each code page 437 byte, what to add to an attribute to find a
// cell's look: sixteen for a blank glyph, whose foreground never shows.
const std::array<std::uint8_t, 256> blankLooks = [] {
  std::array<std::uint8_t, 256> offsets{};
  for (std::size_t code = 0; code < offsets.size(); ++code) {
    const bool blank = cp437ToUnicode(static_cast<unsigned char>(code)) == U' ';
    offsets[code] = blank ? attributeCount : 0;
  }
  return offsets;
}();

int cellWidthOf(const Screen& screen) {
  return minimumColumns / screen.columns();
}

// The 64 display colours, looked up for every attribute of every frame.
const std::array<Rgb, displayColourCount> displayColours = [] {
  std::array<Rgb, displayColourCount> colours{};
  for (std::size_t c = 0; c < colours.size(); ++c)
    colours[c] = displayColourRgb(static_cast<int>(c));
  return colours;
}();

Layout layoutOf(const Screen& screen, const Picture& picture) {
  const Palette& palette = screen.palette();
  const Rgb background = displayColours[static_cast<std::size_t>(palette[0])];
  Layout layout{screenOrigin(picture.width, picture.height),
                cellWidthOf(screen),
                blankCell(background),
                {}};
  for (std::size_t a = 0; a < attributeCount; ++a) {
    const Rgb ink = displayColours[static_cast<std::size_t>(palette[a])];
    layout.looks[a] = lookOf({U' ', ink, background, true});
    layout.looks[a + attributeCount] = lookOf(layout.blank);
  }
  return layout;
}

// Writes only the screen's own columns, so the margins beside them must already hold the
// background.
void drawRow(Picture& picture, const Screen& screen, const Layout& layout,
             int row) {
  const int terminalRow = layout.origin.row + row - 1;
  if (terminalRow > picture.height) return;
  // Counts the cells whose glyph fits. With two-column cells from column 1, a width of 79 gives 78
  // / 2 + 1 = 40: the last glyph lands in column 79, and the loop at the end leaves out its blank.
  const int columns =
      std::min(screen.columns(),
               (picture.width - layout.origin.col) / layout.cellWidth + 1);
  const int step = layout.cellWidth;
  const unsigned char* character = screen.rowCharacters(row);
  const std::uint8_t* attribute = screen.rowAttributes(row);
  const std::uint64_t* looks = layout.looks.data();
  char* shown =
      reinterpret_cast<char*>(&picture.at({terminalRow, layout.origin.col}));
  const std::size_t stride = sizeof(ShownCell) * static_cast<std::size_t>(step);
  for (int col = 0; col < columns; ++col, shown += stride) {
    const unsigned char code = character[col];
    const char32_t glyph = cp437ToUnicode(code);
    // The OR adds sixteen only while attributes stay below sixteen: attribute 7 picks look 7 for a
    // letter and look 23 for a space.
    const std::uint64_t look = looks[attribute[col] | blankLooks[code]];
    std::memcpy(shown, &glyph, sizeof glyph);
    std::memcpy(shown + lookOffset, &look, sizeof look);
  }
  // A 40-column cell is its glyph and a blank.
  if (step == 2) {
    ShownCell* cells = &picture.at({terminalRow, layout.origin.col});
    for (int col = 1;
         col <= columns && layout.origin.col + 2 * col - 1 <= picture.width;
         ++col) {
      cells[2 * col - 1] = layout.blank;
    }
  }
}

// With two-column cells from column 1, cursor column 5 lands in 1 + 4 * 2 = 9. A cursor beyond the
// terminal's last row or column counts as hidden.
void placeCursor(Picture& picture, const Screen& screen) {
  const Position origin = screenOrigin(picture.width, picture.height);
  const Position at{
      origin.row + screen.cursor().row - 1,
      origin.col + (screen.cursor().col - 1) * cellWidthOf(screen)};
  picture.cursorVisible = screen.showsCursor() && at.row <= picture.height &&
                          at.col <= picture.width;
  picture.cursor = picture.cursorVisible ? at : Position{};
}

}  // namespace

Picture pictureOf(const Screen& screen, int terminalWidth, int terminalHeight) {
  Picture picture{
      terminalWidth, terminalHeight,
      std::vector<ShownCell>(gridSize(terminalWidth, terminalHeight),
                             blankCell(displayColourRgb(screen.palette()[0])))};
  const Layout layout = layoutOf(screen, picture);
  for (int row = 1; row <= screen.rows(); ++row)
    drawRow(picture, screen, layout, row);
  placeCursor(picture, screen);
  return picture;
}

// Margins and unlisted rows keep their old colours, so a palette change needs pictureOf. The
// cursor is placed even when no row is listed, as it can move alone.
void redrawRows(Picture& picture, const Screen& screen,
                const std::vector<int>& rows) {
  if (!rows.empty()) {
    const Layout layout = layoutOf(screen, picture);
    for (int row : rows)
      drawRow(picture, screen, layout, row);
  }
  placeCursor(picture, screen);
}

Picture tooSmallNotice(int terminalWidth, int terminalHeight) {
  const Palette palette = defaultPalette();
  const Rgb background = displayColourRgb(palette[0]);
  const Rgb foreground = displayColourRgb(palette[15]);
  Picture picture{
      terminalWidth, terminalHeight,
      std::vector<ShownCell>(gridSize(terminalWidth, terminalHeight),
                             blankCell(background))};

  // Longest first; the first one that fits is shown, cut if nothing does.
  constexpr std::string_view notices[] = {
      "Please make the terminal at least 80 columns by 24 rows",
      "Need at least 80x24",
      "80x24",
  };
  std::string_view notice = notices[std::size(notices) - 1];
  // At 40 columns the 55-character text is passed over for the 19-character one, which then starts
  // in column 21 / 2 + 1 = 11.
  for (std::string_view candidate : notices) {
    if (static_cast<int>(candidate.size()) <= terminalWidth) {
      notice = candidate;
      break;
    }
  }
  notice = notice.substr(0, static_cast<std::size_t>(terminalWidth));
  if (terminalHeight < 1) return picture;

  const int row = (terminalHeight + 1) / 2;
  const int firstCol =
      (terminalWidth - static_cast<int>(notice.size())) / 2 + 1;
  for (std::size_t i = 0; i < notice.size(); ++i) {
    const Position at{row, firstCol + static_cast<int>(i)};
    // Spaces stay as the fill's blanks; written here they would carry the notice's foreground,
    // which a blank must not.
    if (notice[i] != ' ') {
      picture.at(at) = {static_cast<char32_t>(notice[i]), foreground,
                        background, true};
    }
  }
  return picture;
}

}  // namespace console
