#pragma once
// The 64 display colours and the 16-entry palette that maps a colour
// attribute to one of them.

#include <array>
#include <cstdint>
#include <cstring>

namespace console {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  // The three bytes at once: the renderer compares thousands of these a
  // frame.
  friend bool operator==(const Rgb& a, const Rgb& b) {
    return std::memcmp(&a, &b, sizeof(Rgb)) == 0;
  }
};

inline constexpr int attributeCount = 16;
inline constexpr int displayColourCount = 64;

// Attribute (0-15) -> display colour (0-63).
using Palette = std::array<int, attributeCount>;

// Bits 0, 1, 2 are blue, green and red at two thirds of full intensity,
// bits 3, 4, 5 the same at one third; they add, so each channel is one of
// 00, 55, AA and FF.
Rgb displayColourRgb(int displayColour);

// The palette a mode starts with. Every mode starts with the same sixteen
// colours, the familiar text colours, brown (20) included.
Palette defaultPalette();

}  // namespace console
