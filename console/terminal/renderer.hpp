#pragma once
// Turns the difference between what the terminal shows and what it should
// show into few bytes: rows that moved are scrolled by the terminal itself,
// and the cells that still differ are painted. Pure: no terminal here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal/output_capabilities.hpp"
#include "console/terminal/picture.hpp"

namespace console {

// Everything the renderer believes about the terminal: its cells and the
// state of its output parser that the next bytes depend on.
struct TerminalState {
  Picture picture;
  std::optional<Rgb> foreground;  // the current SGR colours, when known
  std::optional<Rgb> background;
  std::optional<Position> cursor;     // where the cursor is, when known
  std::optional<bool> cursorVisible;  // whether it is shown, when known
  // The picture's row hashes (indexed from 1), kept by render() so that a
  // row is hashed once, when it changes; computed afresh when there are
  // not as many. They only point at rows that may have moved.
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

// The same when only `rows` (1-based, ascending) can differ from what the
// terminal shows: the others are known to look as wanted already.
// `wantedHashes` are rowHash of each row of `wanted`, indexed from 1;
// `movedFrom`, also indexed from 1 and empty when nothing is known, holds
// for some rows the terminal row already known to look as wanted there
// (a row the caller moved), or 0.
std::string render(TerminalState& terminal, const Picture& wanted,
                   const std::vector<std::uint64_t>& wantedHashes,
                   const std::vector<int>& rows,
                   const std::vector<int>& movedFrom,
                   const OutputCapabilities& capabilities = {});

// rowHash of every row of the picture, indexed from 1.
std::vector<std::uint64_t> rowHashes(const Picture& picture);

}  // namespace console
