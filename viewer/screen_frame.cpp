#include "viewer/screen_frame.hpp"

#include <string>
#include <string_view>

#include "viewer/screen_layout.hpp"

namespace viewer {

namespace {

constexpr char doubleDownRight = '\xC9';
constexpr char doubleHorizontal = '\xCD';
constexpr char doubleDownLeft = '\xBB';
constexpr char doubleVertical = '\xBA';
constexpr char doubleUpRight = '\xC8';
constexpr char doubleUpLeft = '\xBC';

constexpr int titleAttribute = 14;
constexpr int frameAttribute = 1;
constexpr int bracketAttribute = 13;
constexpr int keyLetterAttribute = 10;
constexpr int wordAttribute = 9;
constexpr int labelAttribute = 11;
constexpr int bracketColour = 12;  // dark crimson, in place of light magenta

constexpr int innerWidth = 78;

struct LegendPiece {
  int attribute;
  std::string_view text;
};

constexpr LegendPiece legend[] = {
    {bracketAttribute,   "   <"    },
    {keyLetterAttribute, "Q"       },
    {wordAttribute,      "uit"     },
    {bracketAttribute,   ">   <"   },
    {keyLetterAttribute, "H"       },
    {wordAttribute,      "ome"     },
    {bracketAttribute,   ">   <"   },
    {keyLetterAttribute, "E"       },
    {wordAttribute,      "nd"      },
    {bracketAttribute,   ">   <"   },
    {keyLetterAttribute, "U"       },
    {wordAttribute,      "p page"  },
    {bracketAttribute,   ">   <"   },
    {keyLetterAttribute, "D"       },
    {wordAttribute,      "own page"},
    {bracketAttribute,   ">"       },
};

std::string frameLine(char left, char fill, char right) {
  return left + std::string(innerWidth, fill) + right;
}

}  // namespace

// Every position follows from the cursor's advance and from line ends, so
// there is no moveCursor here: each 80-character line leaves the cursor at
// the start of the next row.
void drawFrame(console::Console& console) {
  console.setForeground(titleAttribute);
  console.printText(std::string(29, ' '));
  console.printLine("ZELVORAND TEXT VIEWER");

  console.setForeground(frameAttribute);
  console.printLine(
      frameLine(doubleDownRight, doubleHorizontal, doubleDownLeft));
  const std::string middle = frameLine(doubleVertical, ' ', doubleVertical);
  for (int row = 0; row < windowRows; ++row)
    console.printLine(middle);
  console.printLine(frameLine(doubleUpRight, doubleHorizontal, doubleUpLeft));
  console.printLine("");

  for (const LegendPiece& piece : legend) {
    console.setForeground(piece.attribute);
    console.printText(piece.text);
  }
  console.setForeground(labelAttribute);
  // The brackets drawn so far change colour with the palette entry.
  console.setPaletteEntry(bracketAttribute, bracketColour);
  console.printLine("    Lines");
}

}  // namespace viewer
