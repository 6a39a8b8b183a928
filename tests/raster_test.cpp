#include "console/pixels/raster.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/pixels/font.hpp"
#include "tests/support/script_host.hpp"
#include "viewer/screen_frame.hpp"

namespace console {
namespace {

using Pixel = std::pair<int, int>;  // x, y

constexpr Rgb black{0, 0, 0};

// Any height other than 8 selects the 14-row font, so callers must pass 8 or 14 and read no more
// rows than that.
std::span<const std::uint8_t> glyph(int cellHeight, unsigned char code) {
  if (cellHeight == 8) return font8x8[code];
  return font8x14[code];
}

// The pixels a code's glyph lights in a cell, by the font table.
std::set<Pixel> glyphPixels(int cellHeight, unsigned char code, Position cell) {
  std::set<Pixel> lit;
  const auto rows = glyph(cellHeight, code);
  for (int y = 0; y < cellHeight; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The high bit is the leftmost pixel: a row byte of 0x81 lights x = 0 and x = 7 of the cell.
      if (rows[static_cast<std::size_t>(y)] & (0x80 >> x)) {
        lit.insert({(cell.col - 1) * 8 + x, (cell.row - 1) * cellHeight + y});
      }
    }
  }
  return lit;
}

// The text mode's cursor: the two rows above the bottom row of its cell.
std::set<Pixel> cursorPixels(Position cell, int cellHeight) {
  // For a 14-row cell at row 4, column 6, this gives x from 40 to 47 and y = 42 + 11 and 42 + 12,
  // that is 53 and 54.
  std::set<Pixel> lit;
  for (int x = 0; x < 8; ++x) {
    for (int y : {cellHeight - 3, cellHeight - 2}) {
      lit.insert({(cell.col - 1) * 8 + x, (cell.row - 1) * cellHeight + y});
    }
  }
  return lit;
}

std::set<Pixel> pixelsNot(const Raster& raster, Rgb colour) {
  std::set<Pixel> found;
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      if (!(raster.at(x, y) == colour)) found.insert({x, y});
    }
  }
  return found;
}

Screen screenIn(int mode) {
  Screen screen;
  screen.setMode(mode);
  return screen;
}

TEST(Raster, EachModeHasItsSize) {
  struct SizeCase {
    int mode, width, height;
  };
  // Width and height are whole cells: 350 is 25 rows of 14 pixels, 200 is 25 rows of 8.
  const SizeCase cases[] = {
      {9, 640, 350},
      {7, 320, 200},
      {0, 640, 350},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    const Raster raster = rasterOf(screenIn(c.mode));
    EXPECT_EQ(raster.width, c.width);
    EXPECT_EQ(raster.height, c.height);
    EXPECT_EQ(raster.pixels.size(), static_cast<std::size_t>(c.width) *
                                        static_cast<std::size_t>(c.height));
  }
}

struct CellCase {
  const char* name;
  int mode;
  Position cell;
  unsigned char code;
  int attribute;
};

// The last cells of modes 9 and 7 are here because a wrong row or column factor shows most at the
// far corner.
const CellCase cellCases[] = {
    {"letter, mode 9",             9, {1, 1},   'A',  14},
    {"double corner, mode 9",      9, {2, 1},   0xC9, 1 },
    {"last cell, mode 9",          9, {25, 80}, 0xDB, 15},
    {"bracket, mode 9",            9, {23, 4},  '<',  13},
    {"smiley, mode 9",             9, {12, 40}, 0x01, 10},
    {"letter, mode 7 (8x8 cells)", 7, {2, 3},   'g',  4 },
    {"last cell, mode 7",          7, {25, 40}, 0xB1, 9 },
    {"letter, mode 0",             0, {3, 5},   'q',  7 },
};

// Every pixel of the screen: the glyph's in its attribute's colour, all
// the others black, so a glyph drawn from the wrong font, a cell placed
// wrong or a stray pixel anywhere shows.
TEST(Raster, ACellIsItsGlyphInItsColourOnBlack) {
  for (const CellCase& c : cellCases) {
    SCOPED_TRACE(c.name);
    Screen screen = screenIn(c.mode);
    screen.setForeground(c.attribute);
    screen.moveCursor(c.cell);
    screen.printText(std::string(1, static_cast<char>(c.code)));
    // Takes the cursor off the glyph under test. The guard matters: mode 7 is 320 pixels wide, 40
    // columns, and has no column 80.
    if (screen.showsCursor()) screen.moveCursor({1, 80});
    const Raster raster = rasterOf(screen);
    const int cellHeight = cellSizeOf(c.mode).height;
    // The colour takes two steps: the attribute picks a palette entry, and that entry's display
    // colour becomes an Rgb.
    const Rgb colour = displayColourRgb(
        defaultPalette()[static_cast<std::size_t>(c.attribute)]);
    const std::set<Pixel> lit = glyphPixels(cellHeight, c.code, c.cell);
    // A blank glyph would let a raster that draws nothing pass.
    ASSERT_FALSE(lit.empty());
    std::set<Pixel> cursor;
    if (screen.showsCursor()) cursor = cursorPixels({1, 80}, cellHeight);
    for (int y = 0; y < raster.height; ++y) {
      for (int x = 0; x < raster.width; ++x) {
        if (cursor.contains({x, y})) continue;
        const Rgb want = lit.contains({x, y}) ? colour : black;
        // An assertion, not an expectation, so that a misplaced glyph stops the test at its first
        // wrong pixel instead of reporting thousands.
        ASSERT_EQ(raster.at(x, y), want) << "pixel " << x << ", " << y;
      }
    }
  }
}

TEST(Raster, PaletteEntryRecoloursExactlyTheCellsInItsAttribute) {
  testing::ScriptHost host;
  Console console(host);
  console.setScreenMode(7);
  console.setScreenMode(9);
  viewer::drawFrame(console);  // leaves entry 13 at display colour 12
  const Raster crimson = rasterOf(console.screen());
  // Display colour 61 is 111101 in binary: full red and blue with a third of green, hence FF 55 FF
  // below. Colour 12, 001100, gives AA 00 55.
  console.setPaletteEntry(13, 61);
  const Raster magenta = rasterOf(console.screen());

  // The ten angle brackets of the legend, row 23.
  std::set<Pixel> brackets;
  for (int col : {4, 9, 13, 18, 22, 26, 30, 38, 42, 52}) {
    const unsigned char code = console.screen().cellAt({23, col}).character;
    // Guards the column list: if the legend's text moves, the failure names the column rather than
    // a puzzling set of pixels.
    ASSERT_TRUE(code == '<' || code == '>') << "column " << col;
    brackets.merge(glyphPixels(14, code, {23, col}));
  }
  std::set<Pixel> changed;
  for (int y = 0; y < crimson.height; ++y) {
    for (int x = 0; x < crimson.width; ++x) {
      if (crimson.at(x, y) == magenta.at(x, y)) continue;
      changed.insert({x, y});
      EXPECT_EQ(crimson.at(x, y), (Rgb{0xAA, 0x00, 0x55}));
      EXPECT_EQ(magenta.at(x, y), (Rgb{0xFF, 0x55, 0xFF}));
    }
  }
  // Equality of the sets checks both directions: every lit bracket pixel changed, and nothing else
  // did.
  EXPECT_EQ(changed, brackets);
}

TEST(Raster, OnlyTheTextModeShowsTheCursor) {
  struct CursorCase {
    int mode;
    bool shown;
  };
  for (const CursorCase c : {
           CursorCase{0, true },
           CursorCase{7, false},
           CursorCase{9, false}
  }) {
    SCOPED_TRACE(c.mode);
    Screen screen = screenIn(c.mode);
    screen.moveCursor({4, 6});
    const Raster raster = rasterOf(screen);
    std::set<Pixel> underline;
    if (c.shown) underline = cursorPixels({4, 6}, cellSizeOf(c.mode).height);
    // Where no cursor is expected the set is empty, so the whole raster must be black.
    EXPECT_EQ(pixelsNot(raster, black), underline);
    // Light grey, the text mode's foreground.
    for (const Pixel& p : underline) {
      EXPECT_EQ(raster.at(p.first, p.second), (Rgb{0xAA, 0xAA, 0xAA}));
    }
  }
}

// The pixels a frame keeps, as a Raster, to compare with a whole one.
Raster rasterOfFrame(const PixelFrame& frame) {
  Raster raster;
  raster.width = frame.width();
  raster.height = frame.height();
  const std::uint8_t* p = frame.rgba();
  for (std::size_t i = 0; i < frame.size(); i += 4) {
    EXPECT_EQ(p[i + 3], 0xFF);
    raster.pixels.push_back({p[i], p[i + 1], p[i + 2]});
  }
  return raster;
}

std::vector<int> changedRows(const PixelFrame& frame, const Screen& screen) {
  std::vector<int> rows;
  for (int row = 1; row <= screen.rows(); ++row) {
    if (frame.rowChanged(row)) rows.push_back(row);
  }
  return rows;
}

// Kept from frame to frame and brought up to date row by row, the pixels
// are always those of a whole raster, whatever happened between frames:
// writes, scrolls, palette changes, cursor moves, mode changes.
TEST(PixelFrame, EachUpdateGivesTheWholeRastersPixels) {
  Screen screen;
  PixelFrame frame;
  unsigned seed = 7;
  auto next = [&seed](unsigned range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % range);
  };
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    switch (next(8)) {
      case 0:
        screen.setMode(std::array{0, 7, 9}[static_cast<std::size_t>(next(3))]);
        break;
      case 1:
        screen.setPaletteEntry(next(16), next(64));
        break;
      case 2:
        screen.moveCursor({1 + next(25), 1 + next(screen.columns())});
        break;
      case 3:
        screen.printLine(std::string(static_cast<std::size_t>(next(100)),
                                     static_cast<char>('A' + next(26))));
        break;
      default:
        screen.setForeground(next(16));
        screen.printText(std::string(1 + static_cast<std::size_t>(next(5)),
                                     static_cast<char>(next(256))));
    }
    if (next(3) == 0) continue;  // several changes in one frame
    frame.update(screen);
    const Raster whole = rasterOf(screen);
    const Raster kept = rasterOfFrame(frame);
    ASSERT_EQ(kept.width, whole.width);
    ASSERT_EQ(kept.height, whole.height);
    ASSERT_TRUE(kept.pixels == whole.pixels);
  }
}

TEST(PixelFrame, OnlyTheRowsThatChangedAreRasteredAgain) {
  testing::ScriptHost host;
  Console console(host);
  console.setScreenMode(7);
  console.setScreenMode(9);
  viewer::drawFrame(console);
  PixelFrame frame;
  EXPECT_TRUE(frame.update(console.screen()));
  EXPECT_EQ(changedRows(frame, console.screen()).size(), 25u);

  // Nothing new: no row, also after a redraw of what is there already
  // and a move of the cursor that mode 9 does not show.
  EXPECT_FALSE(frame.update(console.screen()));
  console.setForeground(1);
  console.moveCursor(2, 1);
  console.printText(std::string(1, '\xC9'));
  console.moveCursor(12, 40);
  EXPECT_FALSE(frame.update(console.screen()));
  EXPECT_EQ(changedRows(frame, console.screen()), std::vector<int>{});

  console.moveCursor(5, 10);
  console.printText("x");
  console.moveCursor(23, 63);
  console.printText("y");
  EXPECT_TRUE(frame.update(console.screen()));
  EXPECT_EQ(changedRows(frame, console.screen()), (std::vector<int>{5, 23}));

  // A palette entry may colour any row.
  console.setPaletteEntry(13, 61);
  EXPECT_TRUE(frame.update(console.screen()));
  EXPECT_EQ(changedRows(frame, console.screen()).size(), 25u);
}

TEST(PixelFrame, TheTextModesCursorRastersTheRowsItLeavesAndEnters) {
  Screen screen;
  PixelFrame frame;
  frame.update(screen);
  screen.moveCursor({4, 6});
  EXPECT_TRUE(frame.update(screen));
  EXPECT_EQ(changedRows(frame, screen), (std::vector<int>{1, 4}));
  screen.setForeground(12);
  EXPECT_TRUE(frame.update(screen));
  EXPECT_EQ(changedRows(frame, screen), (std::vector<int>{4}));
}

// Every code has a glyph of its own, in both sizes: a conversion that
// dropped or shifted glyphs, or a font that draws one character in place
// of another (double lines as single ones), shows here.
TEST(Font, EveryCodeHasAGlyphOfItsOwn) {
  const std::set<int> blanks = {0x00, 0x20, 0xFF};
  for (int height : {14, 8}) {
    SCOPED_TRACE(height);
    std::set<std::vector<std::uint8_t>> seen;
    // An int, since an unsigned char would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
      const auto rows = glyph(height, static_cast<unsigned char>(code));
      // Copied into a vector because a span has no ordering and could not be a key in the set.
      const std::vector<std::uint8_t> bits(rows.begin(), rows.end());
      const bool blank = std::all_of(bits.begin(), bits.end(),
                                     [](std::uint8_t b) { return b == 0; });
      // Compared both ways: a glyph lost to zeros fails, and so does a blank code that gained
      // pixels.
      EXPECT_EQ(blank, blanks.contains(code)) << "code " << code;
      if (!blank) {
        EXPECT_TRUE(seen.insert(bits).second)
            << "code " << code << " looks like an earlier one";
      }
    }
  }
}

}  // namespace
}  // namespace console
