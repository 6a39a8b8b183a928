#pragma once
// Where the viewer's screen shows what, in rows and columns counted from 1:
// the title on row 1, the frame's top on row 2, the window of document
// lines inside the frame, the frame's bottom under it, a blank row, and the
// legend with the line-range indicator at its end.

#include "viewer/document_lines.hpp"

namespace viewer {

inline constexpr int windowRows = 18;
inline constexpr int windowFirstRow = 3;
// Two blanks inside the frame's left side, as many after the line.
inline constexpr int windowColumn = 4;
inline constexpr int windowWidth = lineWidth;
inline constexpr int indicatorRow = windowFirstRow + windowRows + 2;
// After the legend and its "    Lines" label.
inline constexpr int indicatorColumn = 63;

}  // namespace viewer
