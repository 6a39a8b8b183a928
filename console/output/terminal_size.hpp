#pragma once
// How much of a terminal the console uses, decided from the size it
// reports: the screen needs 80x24, and a size of 0 or one past any real
// window is a terminal that misreports, treated as one too small. What is
// drawn stays bounded whatever the size.

#include <algorithm>
#include <string>
#include <string_view>

namespace console {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// The smallest terminal the 80x25 screen fits: row 25 is never written and
// row 24 only holds the hidden cursor, so 24 rows are enough.
inline constexpr int minimumColumns = 80;
inline constexpr int minimumRows = 24;

// Larger than the windows of the largest screens in the smallest fonts
// (a 4K screen in a 6x12 font is 640x180): a size past these is believed
// no more than 0 is. Each cell drawn costs memory and time in every frame.
inline constexpr int maximumColumns = 1024;
inline constexpr int maximumRows = 512;

// Whether a terminal of this size is drawn the screen; otherwise it is
// drawn a request for more room.
constexpr bool showsScreen(TerminalSize size) {
  return size.columns >= minimumColumns && size.rows >= minimumRows &&
         size.columns <= maximumColumns && size.rows <= maximumRows;
}

// The part of the terminal that is drawn on, from its top left corner:
// all of it, or nothing where a side is 0; of a size past belief, only
// room for the request, where a terminal that misreports still shows it.
constexpr TerminalSize drawnArea(TerminalSize size) {
  if (size.columns <= 0 || size.rows <= 0) return {};
  if (size.columns > maximumColumns || size.rows > maximumRows) {
    return {minimumColumns, minimumRows};
  }
  return size;
}

// "80x24": columns, then rows.
std::string sizeText(TerminalSize size);

// Why a display of this size cannot take the screen, in the words of
// IllegalFunctionCall's reason ("<display> is 60x20 and at least 80x24 is
// needed"); empty when it can.
std::string tooSmallReason(std::string_view display, int width, int height);

}  // namespace console
