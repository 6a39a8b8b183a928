#include "console/pixels/raster.hpp"

#include <algorithm>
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

using Rgba = std::array<std::uint8_t, 4>;

Rgba rgbaOf(Rgb colour) {
  return {colour.red, colour.green, colour.blue, 0xFF};
}

// Paints the lit pixels of a cell's glyph rows in the colour; `cell` is the
// top left pixel of the cell, `stride` the bytes of one pixel row.
void paintGlyph(std::uint8_t* cell, std::size_t stride,
                std::span<const std::uint8_t> rows, Rgba colour) {
  for (const std::uint8_t bits : rows) {
    if (bits != 0) {
      for (int x = 0; x < glyphWidth; ++x) {
        if ((bits & (0x80 >> x)) != 0) {
          std::copy(colour.begin(), colour.end(),
                    cell + static_cast<std::size_t>(x) * 4);
        }
      }
    }
    cell += stride;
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

bool PixelFrame::update(const Screen& screen) {
  const CellSize size = cellSizeOf(screen.mode());
  const bool whole = !shown_ || shown_->mode != screen.mode() ||
                     shown_->palette != screen.palette();
  if (whole) {
    width_ = screen.columns() * size.width;
    height_ = screen.rows() * size.height;
    cellHeight_ = size.height;
    rgba_.resize(gridSize(width_, height_) * 4);
  }
  changed_.assign(static_cast<std::size_t>(screen.rows()), whole ? 1 : 0);
  if (!whole) {
    for (int row = 1; row <= screen.rows(); ++row) {
      if (screen.rowVersion(row) > shown_->version) {
        changed_[static_cast<std::size_t>(row - 1)] = 1;
      }
    }
    // The cursor is drawn over its row: where it was and where it is now
    // are rastered again when it moved or took another colour.
    if (screen.showsCursor() && (shown_->cursor != screen.cursor() ||
                                 shown_->foreground != screen.foreground())) {
      changed_[static_cast<std::size_t>(shown_->cursor.row - 1)] = 1;
      changed_[static_cast<std::size_t>(screen.cursor().row - 1)] = 1;
    }
  }
  bool any = false;
  for (int row = 1; row <= screen.rows(); ++row) {
    if (rowChanged(row)) {
      rasterRow(screen, row);
      any = true;
    }
  }
  shown_ = Shown{screen.mode(), screen.palette(), screen.version(),
                 screen.cursor(), screen.foreground()};
  return any;
}

void PixelFrame::rasterRow(const Screen& screen, int row) {
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  std::uint8_t* top = rgba_.data() + static_cast<std::size_t>(row - 1) *
                                         static_cast<std::size_t>(cellHeight_) *
                                         stride;
  // The attributes' colours are looked up once a row, not once a cell.
  std::array<Rgba, attributeCount> colours;
  for (std::size_t a = 0; a < colours.size(); ++a) {
    colours[a] = rgbaOf(displayColourRgb(screen.palette()[a]));
  }
  // Attribute 0's colour is the background of every cell.
  const std::size_t bytes = stride * static_cast<std::size_t>(cellHeight_);
  for (std::uint8_t* p = top; p != top + bytes; p += 4) {
    std::copy(colours[0].begin(), colours[0].end(), p);
  }
  for (int col = 1; col <= screen.columns(); ++col) {
    const Cell& cell = screen.cellAt({row, col});
    paintGlyph(top + static_cast<std::size_t>(col - 1) * glyphWidth * 4, stride,
               glyphRows(cellHeight_, cell.character), colours[cell.attribute]);
  }
  if (screen.showsCursor() && screen.cursor().row == row) {
    std::array<std::uint8_t, 14> underline{};
    underline[static_cast<std::size_t>(cellHeight_ - 3)] = 0xFF;
    underline[static_cast<std::size_t>(cellHeight_ - 2)] = 0xFF;
    paintGlyph(
        top +
            static_cast<std::size_t>(screen.cursor().col - 1) * glyphWidth * 4,
        stride,
        std::span(underline).first(static_cast<std::size_t>(cellHeight_)),
        colours[static_cast<std::size_t>(screen.foreground())]);
  }
}

Raster rasterOf(const Screen& screen) {
  PixelFrame frame;
  frame.update(screen);
  Raster raster;
  raster.width = frame.width();
  raster.height = frame.height();
  raster.pixels.resize(gridSize(raster.width, raster.height));
  const std::uint8_t* rgba = frame.rgba();
  for (Rgb& pixel : raster.pixels) {
    pixel = {rgba[0], rgba[1], rgba[2]};
    rgba += 4;
  }
  return raster;
}

}  // namespace console
