/*
 * Computes the RGB value of a display colour from its bits and supplies the starting palette.
 */
#include "console/palette.hpp"

namespace console {

namespace {

// For 20 (bits 2 and 4), red is AA, green 55 and blue 00.
std::uint8_t channel(int displayColour, int twoThirdsBit, int oneThirdBit) {
  int level = 0;
  if (displayColour & (1 << twoThirdsBit)) level += 0xAA;
  if (displayColour & (1 << oneThirdBit)) level += 0x55;
  return static_cast<std::uint8_t>(level);
}

}  // namespace

Rgb displayColourRgb(int displayColour) {
  return {channel(displayColour, 2, 5), channel(displayColour, 1, 4),
          channel(displayColour, 0, 3)};
}

Palette defaultPalette() {
  return {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
}

}  // namespace console
