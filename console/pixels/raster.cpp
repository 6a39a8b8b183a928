/*
 * Turns a screen into pixels by painting over a filled background. The mode picks the cell size,
 * which in turn picks the font and the image's dimensions. Glyphs then colour only their set bits,
 * and the cursor goes last through the same fillCell, as a made-up glyph laid over the character
 * in its cell.
 */
#include "console/pixels/raster.hpp"

#include <array>
#include <cstdint>
#include <span>

#include "console/pixels/font.hpp"

namespace console {

namespace {

struct PixelMode {
  int mode;
  CellSize cell;
};

inline constexpr std::array<PixelMode, 3> pixelModes{
    {
     {0, {8, 14}},
     {7, {8, 8}},
     {9, {8, 14}},
     }
};

// The glyph rows of a code in the font of this cell height.
std::span<const std::uint8_t> glyphRows(int cellHeight, unsigned char code) {
  // Any height but 8 gets the 14-row font, so a new cell height in pixelModes needs its own case
  // here.
  if (cellHeight == 8) return font8x8[code];
  return font8x14[code];
}

void fillCell(Raster& raster, Position cell, CellSize size,
              std::span<const std::uint8_t> rows, Rgb colour) {
  // Cells count from 1, pixels from 0: row 2, column 3 in 8x14 cells gives left 16 and top 14.
  const int left = (cell.col - 1) * size.width;
  const int top = (cell.row - 1) * size.height;
  for (int y = 0; y < size.height; ++y) {
    const std::uint8_t bits = rows[static_cast<std::size_t>(y)];
    if (bits == 0) continue;
    Rgb* row = &raster.pixels[static_cast<std::size_t>(top + y) *
                                  static_cast<std::size_t>(raster.width) +
                              static_cast<std::size_t>(left)];
    for (int x = 0; x < glyphWidth; ++x) {
      if (bits & (0x80 >> x)) row[x] = colour;
    }
  }
}

}  // namespace

CellSize cellSizeOf(int mode) {
  for (const PixelMode& m : pixelModes) {
    if (m.mode == mode) return m.cell;
  }
  // An unlisted mode gets the first entry's cell, so mode 0 must stay first.
  return pixelModes.front().cell;
}

Raster rasterOf(const Screen& screen) {
  const CellSize size = cellSizeOf(screen.mode());
  Raster raster;
  raster.width = screen.columns() * size.width;
  raster.height = screen.rows() * size.height;
  // The attributes' colours are looked up once, not once per cell.
  std::array<Rgb, attributeCount> colours;
  for (std::size_t a = 0; a < colours.size(); ++a) {
    colours[a] = displayColourRgb(screen.palette()[a]);
  }
  // Attribute 0's colour is the background of every cell.
  raster.pixels.assign(gridSize(raster.width, raster.height), colours[0]);
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int col = 1; col <= screen.columns(); ++col) {
      const Cell& cell = screen.cellAt({row, col});
      fillCell(raster, {row, col}, size, glyphRows(size.height, cell.character),
               colours[static_cast<std::size_t>(cell.attribute)]);
    }
  }
  if (screen.showsCursor()) {
    // Sized for the tallest cell; at height 14 rows 11 and 12 are set, and the zero rows leave the
    // character visible.
    std::array<std::uint8_t, 14> underline{};
    underline[static_cast<std::size_t>(size.height - 3)] = 0xFF;
    underline[static_cast<std::size_t>(size.height - 2)] = 0xFF;
    fillCell(raster, screen.cursor(), size,
             std::span(underline).first(static_cast<std::size_t>(size.height)),
             colours[static_cast<std::size_t>(screen.foreground())]);
  }
  return raster;
}

}  // namespace console
