#pragma once
// ViewerMain: the program's start-up, its one loop and its end.

#include <string>

#include "console/console.hpp"
#include "viewer/navigation.hpp"

namespace viewer {

// Runs the viewer on this console until Q; the console is in mode 0
// afterwards.
void runViewer(console::Console& console);

// Waits for one key and reduces it to keyCode and plainKey.
Key readKey(console::Console& console);

// A blank (a hyphen for a negative number) and the decimal digits.
std::string numberText(int n);

// The line-range indicator for this top line, six blanks at its end.
std::string statusText(int topLine);

}  // namespace viewer
