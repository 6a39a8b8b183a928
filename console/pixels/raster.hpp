#pragma once
// The screen as the PC's display shows it, pixel for pixel: each cell its
// glyph in its attribute's palette colour on black, at the mode's size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/palette.hpp"
#include "console/screen.hpp"

namespace console {

// The size of a mode's character cell in pixels. Mode 0, the text mode,
// has no pixels of its own on a PC; shown here, it takes the 8x14 cells of
// the 640x350 mode.
struct CellSize {
  int width;
  int height;
};
CellSize cellSizeOf(int mode);

struct Raster {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row-major, top left first

  const Rgb& at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) *
                      static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The screen's pixels as a canvas takes them (RGBA, opaque, row-major),
// kept from one frame to the next: an update rasters again only the rows
// of cells that changed since the one before, so a frame costs what it
// changes and a frame that changes nothing costs nothing.
class PixelFrame {
 public:
  // Brings the pixels up to date with the screen. Returns whether any
  // row changed; rowChanged says which.
  bool update(const Screen& screen);
  // Forgets what was rastered: the next update rasters every row. For a
  // screen other than the one updated so far, whose versions are its own.
  void reset() { shown_.reset(); }

  int width() const { return width_; }
  int height() const { return height_; }
  int cellHeight() const { return cellHeight_; }
  const std::uint8_t* rgba() const { return rgba_.data(); }
  std::size_t size() const { return rgba_.size(); }
  // Whether the last update rastered this row of cells (1-based).
  bool rowChanged(int row) const {
    return changed_[static_cast<std::size_t>(row - 1)] != 0;
  }

 private:
  // What the pixels show, as far as deciding what to raster goes.
  struct Shown {
    int mode;
    Palette palette;
    std::uint64_t version;
    Position cursor;
    int foreground;
  };

  void rasterRow(const Screen& screen, int row);

  std::optional<Shown> shown_;
  int width_ = 0;
  int height_ = 0;
  int cellHeight_ = 0;
  std::vector<std::uint8_t> rgba_;
  std::vector<std::uint8_t> changed_;  // one flag a row of cells
};

// 640x350 in mode 9, 320x200 in mode 7, 640x350 in mode 0. The cursor shows
// only in mode 0: the two pixel rows above the bottom row of its cell, in
// the foreground colour, steady.
Raster rasterOf(const Screen& screen);

}  // namespace console
