#pragma once
// Paints the cells in which the terminal differs from the picture it should
// show, in colour passes so that each colour is set once a frame, with the
// cheapest cursor moves between the runs of a pass.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal/cursor_moves.hpp"
#include "console/terminal/output_capabilities.hpp"
#include "console/terminal/picture.hpp"
#include "console/terminal/scroll_band.hpp"
#include "console/terminal/sgr.hpp"

namespace console {

// The terminal after the bytes.
struct PaintedFrame {
  GraphicState colours;
  CursorState cursor;
};

// Appends the bytes that make the `changed` cells (indices into
// wanted.cells, in order) look as in `wanted`, from a terminal in these
// colours with its cursor here; `band`, when given, is scrolled before any
// of its rows is painted. The cursor ends where `wanted` shows it, if it
// does.
PaintedFrame paintFrame(std::string& out, const Picture& wanted,
                        const std::vector<std::size_t>& changed,
                        const std::optional<Band>& band, GraphicState colours,
                        CursorState cursor,
                        const OutputCapabilities& capabilities);

}  // namespace console
