#pragma once
// How a colour is written to a terminal of each colour depth: exactly, or
// as the nearest of the fixed colours of the 256 or of the sixteen SGR
// colours. Pure.

#include <array>
#include <span>

#include "console/palette.hpp"

namespace console {

enum class ColourDepth {
  trueColour,  // 24-bit SGR colours, exact
  indexed256,  // the nearest of the 240 fixed colours of the 256
  indexed16,   // the nearest of the sixteen SGR colours
};

// A number of the sixteen SGR colours, in their own order (SGR 30-37 for
// 0-7, 90-97 for 8-15: red is 1, blue 4), from a PC attribute, whose bits
// run the other way round (blue is 1, red 4).
constexpr int ansiIndex(int attribute) {
  return (attribute & 0b1010) | (attribute & 1) << 2 | (attribute & 4) >> 2;
}

using SixteenColours = std::array<Rgb, 16>;  // by ANSI number

// A palette's sixteen colours by ANSI number: attribute a's colour is
// number ansiIndex(a).
SixteenColours sixteenColoursOf(const Palette& palette);

// The sixteen as a PC's colour text shows them: the defaults of the Linux
// console and of most terminals.
SixteenColours standardColours();

// Colours 16-255 of the 256: the 6x6x6 cube (channel levels 0, 95, 135,
// 175, 215, 255) and 24 greys from 8 to 238.
Rgb indexedColour(int index);

// The nearest of `colours` by squared distance over red, green and blue,
// the first of equals. Returns its number.
int nearestOf(Rgb colour, std::span<const Rgb> colours);

// The nearest fixed colour of the 256 (16-255; 0-15 follow the user's
// theme), by the same distance.
int nearestIndexed(Rgb colour);

// One colour's SGR parameters, to be joined with `;`.
struct SgrColour {
  std::array<int, 5> parameters{};
  int count = 0;
  friend bool operator==(const SgrColour&, const SgrColour&) = default;
};

enum class Layer { foreground, background };

// The SGR parameters for `colour` at this depth: 38;2;r;g;b, 38;5;n, or
// the nearest of `sixteen` (what SGR colours 0-15 look like there) as 3n or
// 9n (4n or 10n behind). A dark foreground comes with 22 (normal
// intensity): the Linux console's 9n also sets bold, which a 3n alone
// would leave on, showing the bright colour.
SgrColour sgrColour(Rgb colour, Layer layer, ColourDepth depth,
                    const SixteenColours& sixteen);

}  // namespace console
