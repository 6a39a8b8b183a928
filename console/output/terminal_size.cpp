/*
 * Puts a display's size into words and, when showsScreen refuses it, the limit it breaks.
 */
#include "console/output/terminal_size.hpp"

namespace console {

std::string sizeText(TerminalSize size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

std::string tooSmallReason(std::string_view display, int width, int height) {
  if (showsScreen({width, height})) return {};
  std::string reason =
      std::string(display) + " is " + sizeText({width, height}) + " and ";
  // Too large is tested first: 2000x10 gets "at most 1024x512", though its rows are also too few.
  if (width > maximumColumns || height > maximumRows) {
    return reason + "at most " + sizeText({maximumColumns, maximumRows}) +
           " can be shown";
  }
  return reason + "at least " + sizeText({minimumColumns, minimumRows}) +
         " is needed";
}

}  // namespace console
