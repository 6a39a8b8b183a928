#include "console/palette.hpp"

#include <gtest/gtest.h>

#include "console/cp437.hpp"

namespace console {
namespace {

TEST(Palette, ColourBitsAddTwoThirdsAndOneThird) {
  struct Case {
    int colour;
    Rgb rgb;
  };
  // Bits 1, 2 and 4 add 0xAA to blue, green and red; 8, 16 and 32 add 0x55 likewise. So 20 = 4 +
  // 16 gives red 0xAA, green 0x55.
  const Case cases[] = {
      {0,  {0x00, 0x00, 0x00}},
      {1,  {0x00, 0x00, 0xAA}},
      {12, {0xAA, 0x00, 0x55}}, // the brackets' dark crimson
      {20, {0xAA, 0x55, 0x00}}, // brown
      {57, {0x55, 0x55, 0xFF}},
      {63, {0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(displayColourRgb(c.colour), c.rgb);
  }
}

// Entry 6 is 20, not 6, which would show as {0xAA, 0xAA, 0x00}.
TEST(Palette, DefaultsAreTheSixteenTextColours) {
  EXPECT_EQ(defaultPalette(),
            (Palette{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}));
}

TEST(Cp437, FrameGlyphsAndPictureCharacters) {
  EXPECT_EQ(cp437ToUnicode(0xC9), U'\u2554');
  EXPECT_EQ(cp437ToUnicode(0xCD), U'\u2550');
  EXPECT_EQ(cp437ToUnicode(0xBA), U'\u2551');
  EXPECT_EQ(cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(cp437ToUnicode('A'), U'A');
}

TEST(Cp437, ReverseLookupCoversOnlyTextAndTheUpperHalf) {
  EXPECT_EQ(unicodeToCp437(U'\u00FC'), 0x81);  // u with diaeresis
  EXPECT_EQ(unicodeToCp437(U'\u00DF'), 0xE1);  // sharp s
  EXPECT_EQ(unicodeToCp437(U'q'), 'q');
  EXPECT_EQ(unicodeToCp437(U'\u263A'), std::nullopt);  // a smiley is no Ctrl+A
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);  // euro sign
  // Every glyph of the upper half leads back to its own byte.
  for (int code = 0x80; code <= 0xFF; ++code) {
    const auto byte = static_cast<unsigned char>(code);
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(byte)), byte) << code;
  }
  EXPECT_EQ(unicodeToCp437(U'\u0085'), std::nullopt);  // a C1 control
  EXPECT_EQ(unicodeToCp437(U'\u2501'), std::nullopt);  // among the lines
}

}  // namespace
}  // namespace console
