#pragma once
// What a terminal shows, cell by cell, after code page 437 and the palette
// have been applied: the common ground of the screen model and the renderer.

#include <cstdint>
#include <cstring>
#include <vector>

#include "console/output/terminal_size.hpp"
#include "console/palette.hpp"
#include "console/screen.hpp"

namespace console {

// A cell as the terminal shows it: the glyph and the colours it is drawn
// in, after the palette. Comparing these, not attribute numbers, is what
// makes a palette change repaint exactly the cells whose colour moved.
struct ShownCell {
  char32_t glyph = U' ';
  Rgb foreground;  // always black for a blank, whose foreground never shows
  Rgb background;
  bool known = true;  // false where we cannot tell what the terminal shows
  // Fills what would be padding, so that cells compare and hash as bytes.
  std::uint8_t unused = 0;
  friend bool operator==(const ShownCell&, const ShownCell&) = default;
};
static_assert(sizeof(ShownCell) == 12, "a ShownCell has no padding");

// A blank cell in this background.
ShownCell blankCell(Rgb background);

// The cells a terminal shows, row by row. Each row's cells lie together,
// and the rows are reached through a table, so that rows that move (a
// scroll, a window moved by a line) change places without their cells
// being copied.
class Picture {
 public:
  Picture() = default;
  // `cells` row after row, width * height of them.
  Picture(int columns, int rows, std::vector<ShownCell> cells,
          bool cursorShown = false, Position cursorAt = {});

  // A picture of which nothing is known, as after the terminal was cleared
  // by someone else, resized or resumed.
  static Picture unknown(int width, int height);

  int width = 0;   // terminal columns
  int height = 0;  // terminal rows
  bool cursorVisible = false;
  Position cursor;  // terminal position of the visible cursor

  // The `width` cells of a row, from 1.
  const ShownCell* row(int row) const { return cells_.data() + rowStart(row); }
  ShownCell* row(int row) { return cells_.data() + rowStart(row); }
  ShownCell& at(Position position) {
    return row(position.row)[position.col - 1];
  }
  const ShownCell& at(Position position) const {
    return row(position.row)[position.col - 1];
  }

  // Moves rows: row r takes what row from[r] held (`from` indexed from 1,
  // one entry for each row). A row that stays has itself as its source;
  // one whose source is 0 keeps no cells worth having, and is to be drawn
  // anew. Only the table changes, but for a row whose source another row
  // also takes, which is copied.
  void moveRows(const std::vector<int>& from);
  // The same for a band of rows that moved together, as a terminal
  // scrolls them: rows top..bottom take what the row `shift` below held
  // (above, when negative); the rows that come in are to be drawn anew.
  void scrollRows(int top, int bottom, int shift);

  // Alike when they show alike, however their rows are stored.
  friend bool operator==(const Picture& a, const Picture& b);

 private:
  std::size_t rowStart(int row) const {
    return std::size_t{slots_[static_cast<std::size_t>(row - 1)]} *
           static_cast<std::size_t>(width);
  }

  std::vector<ShownCell> cells_;
  // Where each row's cells are in cells_, in rows' widths: the table.
  std::vector<std::uint16_t> slots_;
  // moveRows' room, kept so that a move allocates nothing.
  std::vector<std::uint16_t> movedSlots_;
  std::vector<std::uint8_t> taken_;  // by slot
};

// Whether two cells show alike: they are the same twelve bytes, as a
// blank's foreground is always black (and a cell the terminal may show
// anything in is like no other).
inline bool sameCell(const ShownCell& a, const ShownCell& b) {
  return std::memcmp(&a, &b, sizeof(ShownCell)) == 0;
}

// The same for row `aRow` of `a` and row `bRow` of `b`, of one width.
bool sameRow(const Picture& a, int aRow, const Picture& b, int bRow);

// Where screen row 1, column 1 lands on a terminal of this size: the
// 80x25 screen is centred, and a 24-row terminal loses only row 25.
Position screenOrigin(int terminalWidth, int terminalHeight);

// The screen as a terminal of this size should show it: centred, with the
// area around it in the background colour (palette entry 0). A 40-column
// mode shows each cell as two terminal columns, the glyph and a blank.
Picture pictureOf(const Screen& screen, int terminalWidth, int terminalHeight);

// Brings a picture that pictureOf made for this screen's mode and palette
// up to date in the screen's `rows` and in the cursor.
void redrawRows(Picture& picture, const Screen& screen,
                const std::vector<int>& rows);

// What a terminal too small for the screen shows instead: a short centred
// request for more room, in the screen's colours.
Picture tooSmallNotice(int terminalWidth, int terminalHeight);

}  // namespace console
