#pragma once
// ScreenFrame: the fixed part of the viewer's screen, drawn once at start:
// the title, the double-line frame around the window, the key legend and
// the label in front of the line-range indicator.

#include "console/console.hpp"

namespace viewer {

// Expects mode 9 just selected (blank screen, cursor at row 1, column 1,
// default palette). Leaves the cursor at row 24, column 1, the foreground
// at attribute 11 and palette entry 13 at display colour 12.
void drawFrame(console::Console& console);

}  // namespace viewer
