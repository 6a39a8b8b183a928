/*
 * Checks that the cursor is moved with the fewest bytes that are sure to land on the target. Each
 * case gives a known or unknown position, a target and the scroll margins, and the move chosen is
 * compared as the bytes it writes.
 */
#include "console/output/cursor_moves.hpp"

#include <string>

#include <gtest/gtest.h>

namespace console {
namespace {

std::string bytesOf(const CursorMove& move) {
  std::string bytes;
  appendMove(bytes, move);
  return bytes;
}

TEST(CursorMoves, TheShortestWayIsTaken) {
  // On a 25-row terminal; 0 for a row or column not known.
  struct Case {
    const char* name;
    // Rows and columns count from 1, which leaves 0 free to mean unknown.
    int row;
    int col;
    Position to;
    std::string bytes;
    // Margins limit relative moves: at the bottom one a line feed scrolls instead of moving down,
    // and cursor up stops at the top one.
    int marginTop;
    int marginBottom;
  };
  // Two backspaces (2 bytes) beat ESC [2D (4), but five (5) lose to ESC [5D (4). With the column
  // unknown, only moves that don't start from it will do: a return, or a column given outright.
  const Case cases[] = {
      {"unknown cursor: a cursor position",  0,  0,  {5, 7},  "\x1b[5;7H",  1, 25},
      {"its 1s are left out",                0,  0,  {1, 1},  "\x1b[H",     1, 25},
      {"a row of 1 too",                     0,  0,  {1, 7},  "\x1b[;7H",   1, 25},
      {"a column of 1 too",                  0,  0,  {5, 1},  "\x1b[5H",    1, 25},
      {"already there: nothing",             3,  5,  {3, 5},  "",           1, 25},
      {"one to the right",                   3,  5,  {3, 6},  "\x1b[C",     1, 25},
      {"to column 1 by carriage return",     3,  60, {3, 1},  "\r",         1, 25},
      {"two back by backspaces",             3,  10, {3, 8},  "\b\b",       1, 25},
      {"five back by CUB",                   3,  75, {3, 70}, "\x1b[5D",    1, 25},
      {"far along the row by column",        3,  5,  {3, 70}, "\x1b[70G",   1, 25},
      {"after the last column: return",      3,  0,  {3, 1},  "\r",         1, 25},
      {"after the last column: by column",   3,  0,  {3, 5},  "\x1b[5G",    1, 25},
      {"a row down",                         3,  5,  {4, 5},  "\x1b[B",     1, 25},
      {"two rows up",                        7,  9,  {5, 9},  "\x1b[2A",    1, 25},
      {"down from column 1 by line feed",    3,  1,  {4, 1},  "\n",         1, 25},
      {"line feeds, then along",             3,  1,  {5, 2},  "\n\n\x1b[C", 1, 25},
      {"after the last column: CR LF",       3,  0,  {4, 1},  "\r\n",       1, 25},
      {"no line feed at the bottom margin",  20, 1,  {21, 1}, "\x1b[21H",   3, 20},
      {"below the margins line feeds go on", 22, 1,  {23, 1}, "\n",         3, 20},
      {"into the margins from above",        1,  1,  {3, 1},  "\n\n",       3, 20},
      {"cursor up stops at the top margin",  10, 5,  {2, 5},  "\x1b[2;5H",  3, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CursorState from{c.row ? std::optional(c.row) : std::nullopt,
                           c.col ? std::optional(c.col) : std::nullopt,
                           c.marginTop, c.marginBottom, 25};
    const CursorMove move = cheapestMove(from, c.to);
    EXPECT_EQ(bytesOf(move), c.bytes);
    // The length a move claims must equal the bytes it writes, or comparing moves by length would
    // mislead.
    EXPECT_EQ(static_cast<std::size_t>(move.length), c.bytes.size());
  }
}

}  // namespace
}  // namespace console
