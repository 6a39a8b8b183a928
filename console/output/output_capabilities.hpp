#pragma once
// What the renderer may send a terminal beyond plain moves and glyphs: how
// it takes colours, and whether it shows each frame at once.

#include "console/output/colour_depth.hpp"

namespace console {

struct OutputCapabilities {
  ColourDepth colourDepth = ColourDepth::trueColour;
  // What SGR colours 0-15 look like there, for the sixteen-colour depth.
  SixteenColours sixteen = standardColours();
  // Each frame bracketed by CSI ?2026 h and l, so that the terminal shows
  // it whole instead of half drawn.
  bool synchronizedOutput = true;
};

}  // namespace console
