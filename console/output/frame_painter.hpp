#pragma once
// Paints the cells in which the terminal differs from the picture it should
// show, in colour passes so that each colour is set once a frame, with the
// cheapest cursor moves between the runs of a pass.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/output/cursor_moves.hpp"
#include "console/output/output_capabilities.hpp"
#include "console/output/picture.hpp"
#include "console/output/scroll_band.hpp"
#include "console/output/sgr.hpp"

namespace console {

// The cells a frame paints, in order: each as an index (column c of row r
// is (r - 1) * width + c - 1), and its look in the wanted picture, found
// as the cells are listed, where their row is at hand.
struct ChangedCells {
  std::vector<std::size_t> index;
  std::vector<const ShownCell*> look;

  void clear() {
    index.clear();
    look.clear();
  }
  bool empty() const { return index.empty(); }
  std::size_t size() const { return index.size(); }
};

// The room painting works in, kept from frame to frame so that a frame
// allocates next to nothing. Nothing in it outlives a frame's painting.
struct PaintScratch {
  struct Run {  // columns first..last of one row, written in one go
    int row;
    int first;
    int last;
    bool afterReturn = false;  // comes right after its row's last column
  };
  // Every changed glyph in one pair of colours, and the changed blanks
  // that go with them: blanks need only their background, so those beside
  // glyphs go with the glyphs of the pass painted first, and those alone
  // with the largest pass on their background, whose runs are everywhere.
  // A background no glyph has gets a pass of blanks alone.
  struct Pass {
    std::optional<Rgb> foreground;  // none for blanks alone
    Rgb background;
    std::uint64_t colours = 0;  // of its glyphs, as one number
    int glyphs = 0;
    bool last = false;  // holds the frame's last glyph
    // Its runs, in `runs`, once they are found.
    std::size_t firstRun = 0;
    std::size_t runCount = 0;
  };
  struct FoundRun {
    Run run;
    std::uint16_t pass;
  };

  std::vector<std::uint16_t> passOf;  // of each changed cell
  std::vector<Pass> passes;           // in the order found
  std::vector<int> ranks;             // of each pass
  std::vector<std::uint16_t> order;   // the passes in painting order
  std::vector<std::uint16_t> place;   // each pass's in `order`
  std::vector<FoundRun> found;        // in reading order
  std::vector<Run> runs;              // each pass's together
};

// The terminal after the bytes.
struct PaintedFrame {
  GraphicState colours;
  CursorState cursor;
};

// Appends the bytes that make the `changed` cells look as in `wanted`, from a
// terminal in these colours with its cursor here; `band`, when given, is
// scrolled before any of its rows is painted. The cursor ends where `wanted`
// shows it, if it does.
PaintedFrame paintFrame(std::string& out, const Picture& wanted,
                        const ChangedCells& changed,
                        const std::optional<Band>& band, GraphicState colours,
                        CursorState cursor,
                        const OutputCapabilities& capabilities,
                        PaintScratch& scratch);

}  // namespace console
