#pragma once
// The PC's character glyphs in pixels: all 256 codes of code page 437, in
// the 8x14 cells of the 640x350 mode and the 8x8 cells of the 320x200 one.

#include <array>
#include <cstdint>

namespace console {

inline constexpr int glyphWidth = 8;

// One byte per pixel row, top row first; the leftmost pixel is bit 7.
template <int Height>
using FontTable = std::array<std::array<std::uint8_t, Height>, 256>;

extern const FontTable<14> font8x14;
extern const FontTable<8> font8x8;

}  // namespace console
