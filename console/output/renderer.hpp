#pragma once
// Turns the difference between what the terminal shows and what it should
// show into few bytes: rows that moved are scrolled by the terminal itself,
// and the cells that still differ are painted. Pure: no terminal here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/output/frame_painter.hpp"
#include "console/output/output_capabilities.hpp"
#include "console/output/picture.hpp"
#include "console/output/scroll_band.hpp"

namespace console {

// Everything the renderer believes about the terminal: its cells and the
// state of its output parser that the next bytes depend on.
struct TerminalState {
  Picture picture;
  std::optional<Rgb> foreground;  // the current SGR colours, when known
  std::optional<Rgb> background;
  std::optional<Position> cursor;     // where the cursor is, when known
  std::optional<bool> cursorVisible;  // whether it is shown, when known
  // The picture's row hashes (indexed from 1), taken over by render() from
  // the rows it paints, so that a row is hashed once, when it is drawn;
  // computed afresh when there are not as many. They only point at rows
  // that may have moved.
  std::vector<std::uint64_t> rowHashes;

  // A terminal of this size about which nothing is known.
  static TerminalState unknown(int width, int height);
};

// Returns the bytes that make the terminal show `wanted`, and updates
// `terminal` to what it is in after them. The terminal is assumed to have
// autowrap off; one of another size than `wanted` counts as unknown. Every
// cell of `wanted` must be known.
std::string render(TerminalState& terminal, const Picture& wanted,
                   const OutputCapabilities& capabilities = {});

// What the terminal should show, and what its keeper knows of it.
struct WantedFrame {
  const Picture& picture;
  // rowHash of each row of the picture, indexed from 1.
  const std::vector<std::uint64_t>& rowHashes;
  // The rows (1-based, ascending) that can differ from what the terminal
  // shows: the others are known to look as wanted already.
  const std::vector<int>& rows;
  // For some rows, the terminal row already known to look as wanted there
  // (a row its keeper moved), or 0; indexed from 1, empty when nothing is
  // known.
  const std::vector<int>& movedFrom;
};

// The room rendering works in, kept from frame to frame so that a frame
// allocates next to nothing. Nothing in it outlives a frame.
struct RenderScratch {
  std::vector<int> paintedRows;
  ChangedCells changedCells;
  BandScratch band;
  PaintScratch paint;
};

// The same, for a frame whose keeper knows more.
std::string render(TerminalState& terminal, const WantedFrame& frame,
                   const OutputCapabilities& capabilities,
                   RenderScratch& scratch);

// rowHash of every row of the picture, indexed from 1.
std::vector<std::uint64_t> rowHashes(const Picture& picture);

}  // namespace console
