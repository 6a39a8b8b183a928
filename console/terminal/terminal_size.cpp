/*
 * Explains in words why a display's size is refused, or returns an empty string when showsScreen
 * accepts it.
 */
#include "console/terminal/terminal_size.hpp"

namespace console {

namespace {

std::string sizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::string tooSmallReason(std::string_view display, int width, int height) {
  if (showsScreen({width, height})) return {};
  std::string reason =
      std::string(display) + " is " + sizeText(width, height) + " and ";
  // The maximum is tested first: a display both too wide and too short is told only the upper
  // limit.
  if (width > maximumColumns || height > maximumRows) {
    return reason + "at most " + sizeText(maximumColumns, maximumRows) +
           " can be shown";
  }
  return reason + "at least " + sizeText(minimumColumns, minimumRows) +
         " is needed";
}

}  // namespace console
