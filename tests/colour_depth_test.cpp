/*
 * Checks how a 24-bit colour becomes the numbers a terminal is sent at each colour depth. The
 * tests go from the parts to the whole: attribute order and fixed tables first, then the search
 * for the nearest entry, then the SGR parameters built from them. Colours are written as 0xRRGGBB
 * and turned into Rgb by one helper, and SGR results are compared as text. The last test changes a
 * copy of the sixteen colours to show that the table passed in decides the number.
 */
#include "console/output/colour_depth.hpp"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace console {
namespace {

// The casts keep the low eight bits, so no masks are needed: 0xAA0055 shifted by 8 is 0xAA00, cut
// to 00 for green.
Rgb hex(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16),
          static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)};
}

// A PC attribute has blue in bit 0 and red in bit 2, an ANSI number the reverse; green and
// brightness stay put. So 3 (011) becomes 6 (110), and 12 (1100) becomes 9 (1001).
TEST(ColourDepth, AnsiNumbersSwapRedAndBlue) {
  // PC attribute -> SGR colour number: black, red, green, brown/yellow,
  // blue, magenta, cyan, white, each dark and bright.
  const std::array<int, 16> expected{0, 4,  2,  6,  1, 5,  3,  7,
                                     8, 12, 10, 14, 9, 13, 11, 15};
  for (int attribute = 0; attribute < 16; ++attribute) {
    EXPECT_EQ(ansiIndex(attribute),
              expected[static_cast<std::size_t>(attribute)])
        << "attribute " << attribute;
  }
}

TEST(ColourDepth, StandardSixteenAreTheLinuxConsoleDefaults) {
  // The kernel's default_red, default_grn and default_blu, by SGR number.
  const std::array<std::uint32_t, 16> console{
      0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
      0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
      0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
  const SixteenColours standard = standardColours();
  for (std::size_t n = 0; n < 16; ++n)
    EXPECT_EQ(standard[n], hex(console[n])) << "SGR colour " << n;
}

TEST(ColourDepth, EachFixedColourOfThe256IsItsOwnNearest) {
  // Starts at 16 because the first sixteen are whatever the terminal's user has set. The round
  // trip also needs these 240 colours to be distinct, or one of two equals would come back as the
  // other.
  for (int index = 16; index < 256; ++index)
    EXPECT_EQ(nearestIndexed(indexedColour(index)), index);
  EXPECT_EQ(indexedColour(16), hex(0x000000));
  EXPECT_EQ(indexedColour(231), hex(0xFFFFFF));
  // In the 6x6x6 cube, 125 - 16 = 109 = 3*36 + 0*6 + 1: red level 3 is AF, green level 0 is 00,
  // blue level 1 is 5F.
  EXPECT_EQ(indexedColour(125), hex(0xAF005F));
  EXPECT_EQ(indexedColour(232), hex(0x080808));
  // The grey ramp starts at 8 and rises by 10, so its last entry is 8 + 23*10 = 238, or EE.
  EXPECT_EQ(indexedColour(255), hex(0xEEEEEE));
}

struct NearestCase {
  const char* name;
  std::uint32_t colour;
  int index256;  // nearest fixed colour of the 256
  int index16;   // nearest of the standard sixteen
};

// The colours the viewer's screen uses, and a few that fall between.
const NearestCase nearestCases[] = {
    {"background black (0)",       0x000000, 16,  0 },
    {"frame blue (1)",             0x0000AA, 19,  4 },
    {"text red (4)",               0xAA0000, 124, 1 },
    {"legend light blue (9)",      0x5555FF, 63,  12},
    {"legend light green (10)",    0x55FF55, 83,  10},
    {"label light cyan (11)",      0x55FFFF, 87,  14},
    {"bracket crimson (13 -> 12)", 0xAA0055, 125, 1 },
    {"title yellow (14)",          0xFFFF55, 227, 11},
    {"brown (6)",                  0xAA5500, 130, 3 },
    {"grey 8 takes the grey ramp", 0x555555, 240, 8 },
    {"a greyish blue",             0x6496C8, 68,  7 },
};

TEST(ColourDepth, NearestIndexedColours) {
  for (const NearestCase& c : nearestCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nearestIndexed(hex(c.colour)), c.index256);
    // These are SGR numbers, not PC attributes, so blue is expected as 4. Crimson AA0055 is 85 of
    // blue away from both 1 (AA0000) and 5 (AA00AA); the table expects the lower number.
    EXPECT_EQ(nearestOf(hex(c.colour), standardColours()), c.index16);
  }
}

std::string parameters(const SgrColour& sgr) {
  std::string text;
  // Goes by count, not by the size of the parameter array, as the number in use differs with the
  // depth: five for 24-bit colour, one for a bright colour of sixteen.
  for (int i = 0; i < sgr.count; ++i) {
    if (i > 0) text += ';';
    text += std::to_string(sgr.parameters[static_cast<std::size_t>(i)]);
  }
  return text;
}

struct SgrCase {
  const char* name;
  std::uint32_t colour;
  Layer layer;
  ColourDepth depth;
  std::string parameters;
};

// At sixteen colours a dark number n gives 30+n or 40+n and a bright one 90 or 100 plus n-8, so 11
// is 93 as foreground and 12 is 104 as background. The dark foreground also has 22, normal
// intensity, in front.
const SgrCase sgrCases[] = {
    {"24-bit foreground", 0xAA0055, Layer::foreground, ColourDepth::trueColour,
     "38;2;170;0;85"},
    {"24-bit background", 0x000000, Layer::background, ColourDepth::trueColour,
     "48;2;0;0;0"   },
    {"256 foreground",    0xAA0055, Layer::foreground, ColourDepth::indexed256,
     "38;5;125"     },
    {"256 background",    0x000000, Layer::background, ColourDepth::indexed256,
     "48;5;16"      },
    {"dark of sixteen",   0x0000AA, Layer::foreground, ColourDepth::indexed16,
     "22;34"        },
    {"bright of sixteen", 0xFFFF55, Layer::foreground, ColourDepth::indexed16,
     "93"           },
    {"dark background",   0x000000, Layer::background, ColourDepth::indexed16,
     "40"           },
    {"bright background", 0x5555FF, Layer::background, ColourDepth::indexed16,
     "104"          },
};

TEST(ColourDepth, SgrParametersAtEachDepth) {
  for (const SgrCase& c : sgrCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parameters(sgrColour(hex(c.colour), c.layer, c.depth,
                                   standardColours())),
              c.parameters);
  }
}

TEST(ColourDepth, SixteenColoursFollowTheTableGiven) {
  // On the Linux console the table is the screen's palette as set there:
  // crimson in the place of bright red is drawn as that number, exactly.
  SixteenColours set = standardColours();
  // In the standard table crimson is nearest to 1; now entry 9 matches it exactly, giving 90 + (9
  // - 8) = 91.
  set[9] = hex(0xAA0055);
  EXPECT_EQ(parameters(sgrColour(hex(0xAA0055), Layer::foreground,
                                 ColourDepth::indexed16, set)),
            "91");
}

}  // namespace
}  // namespace console
