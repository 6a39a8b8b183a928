#pragma once
// The fewest bytes that take a terminal's cursor where the next glyph goes:
// every way of moving is weighed, and only the shortest is written.

#include <array>
#include <optional>
#include <string>

#include "console/screen.hpp"

namespace console {

// What the renderer knows of the cursor, and the scrolling margins that
// stop relative moves and line feeds.
struct CursorState {
  std::optional<int> row;
  // Also unknown once the last column was written: autowrap is off, and
  // terminals differ on whether the cursor then sits on it or past it.
  std::optional<int> col;
  int marginTop = 1;
  int marginBottom = 1;  // the last row when no margins are set
  int height = 1;        // the terminal's rows
};

// One step of a move: CSI row;col H (`kind` 'H'), CSI n and a final (CUU,
// CUD, CUF, CUB, CHA: 'A' 'B' 'C' 'D' 'G'), or a control byte n times
// (carriage return, line feed, backspace); 1s are left out of a CSI.
struct MoveStep {
  char kind;
  int n;
  int col = 0;  // for 'H'
};

// A move of up to four steps (CR, LFs, CR and CUF at most), and the bytes
// it takes.
struct CursorMove {
  std::array<MoveStep, 4> steps{};
  int count = 0;
  int length = 0;

  CursorMove& then(MoveStep step);
};

// The shortest move from `cursor` to `to`; the cursor is then at `to`.
CursorMove cheapestMove(const CursorState& cursor, Position to);

void appendMove(std::string& out, const CursorMove& move);

}  // namespace console
