#pragma once
// The screen as the PC's display shows it, pixel for pixel: each cell its
// glyph in its attribute's palette colour on black, at the mode's size.

#include <cstddef>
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

// 640x350 in mode 9, 320x200 in mode 7, 640x350 in mode 0. The cursor shows
// only in mode 0: the two pixel rows above the bottom row of its cell, in
// the foreground colour, steady.
Raster rasterOf(const Screen& screen);

}  // namespace console
