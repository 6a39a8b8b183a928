/*
 * Checks the escape sequences that set the Linux console's sixteen colours, each ESC ]P, one hex
 * digit for the entry and six for its RRGGBB. A palette by PC attribute is first turned into
 * colours in ANSI order, then compared with what the console is known to hold.
 */
#include "console/output/console_palette.hpp"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(ConsolePalette, EveryEntryWhenTheConsoleIsUnknown) {
  EXPECT_EQ(consolePaletteChanges(standardColours(), std::nullopt),
            "\x1b]P0000000\x1b]P1AA0000\x1b]P200AA00\x1b]P3AA5500"
            "\x1b]P40000AA\x1b]P5AA00AA\x1b]P600AAAA\x1b]P7AAAAAA"
            "\x1b]P8555555\x1b]P9FF5555\x1b]PA55FF55\x1b]PBFFFF55"
            "\x1b]PC5555FF\x1b]PDFF55FF\x1b]PE55FFFF\x1b]PFFFFFFF");
}

TEST(ConsolePalette, OnlyTheEntriesThatChanged) {
  // The viewer's frame turns attribute 13 crimson: display colour 12,
  // AA0055, in the console's entry 13 (bright magenta, ANSI order).
  Palette palette = defaultPalette();
  // Display colour 12 is 001100 in binary: bit 2 gives red AA and bit 3 the weaker blue 55.
  // Attribute 13 (1101) keeps its number in ANSI order, hence the digit D below.
  palette[13] = 12;
  const SixteenColours wanted = sixteenColoursOf(palette);
  EXPECT_EQ(consolePaletteChanges(wanted, standardColours()), "\x1b]PDAA0055");
  EXPECT_EQ(consolePaletteChanges(wanted, wanted), "");
}

TEST(ConsolePalette, AttributesLandInTheirAnsiEntries) {
  Palette palette{};
  for (int attribute = 0; attribute < 16; ++attribute)
    palette[static_cast<std::size_t>(attribute)] = attribute;  // distinct
  const SixteenColours colours = sixteenColoursOf(palette);
  for (int attribute = 0; attribute < 16; ++attribute) {
    // Attribute 1, for example, must be found in entry 4.
    EXPECT_EQ(colours[static_cast<std::size_t>(ansiIndex(attribute))],
              displayColourRgb(attribute))
        << "attribute " << attribute;
  }
}

}  // namespace
}  // namespace console
