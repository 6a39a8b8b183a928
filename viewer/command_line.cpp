/*
 * Turns the arguments into a description of what to do, without printing or exiting itself. The
 * caller either starts the viewer or prints the two texts and ends with the status.
 */
#include "viewer/command_line.hpp"

namespace viewer {

namespace {

// The numbers are typed in by hand and must follow the constants: 137 is lineCount, 18 windowRows,
// 17 pageStep and 120 lastTop.
constexpr std::string_view usageText =
    "Usage: zelvorand [--help | --version]\n"
    "\n"
    "Shows a built-in letter of 137 lines, 18 at a time, in a double-line\n"
    "frame on an 80x25 screen of PC colour text. It needs a terminal of at\n"
    "least 80x24, and shows the screen's colours and lines as exactly as\n"
    "the terminal can.\n"
    "\n"
    "Keys (letters in either case):\n"
    "  Down, p, Alt+F9        down one line\n"
    "  Up, Alt+F1             up one line\n"
    "  d, F10, Ctrl+F7        17 lines down\n"
    "  u, Shift+F2, Ctrl+End  17 lines up\n"
    "  h                      the first line\n"
    "  e, Ctrl+F8             the last screenful, lines 120 to 137\n"
    "  q, Page Down, Alt+F10  quit\n"
    "Page Down quits. Home, End, Page Up and every other key do nothing.\n"
    "\n"
    "Exit status:\n"
    "  0      a quit key was pressed (or --help, --version)\n"
    "  1      Illegal function call (the next line says why), or a failure\n"
    "         said once the terminal is given back (out of memory)\n"
    "  2      the terminal (or standard output) went away, or an argument\n"
    "         was given\n"
    "  128+N  stopped by signal N\n";

}  // namespace

// Each branch sets only what differs from the defaults, so help and version keep status 0.
CommandLineAnswer answerCommandLine(
    std::span<const std::string_view> arguments) {
  CommandLineAnswer answer;
  if (arguments.empty()) {
    answer.runViewer = true;
  } else if (arguments.size() == 1 && arguments[0] == "--help") {
    answer.standardOutput = usageText;
  } else if (arguments.size() == 1 && arguments[0] == "--version") {
    // The macro has to be a string literal, as it is joined to its neighbours at compile time.
    answer.standardOutput = "zelvorand " ZELVORAND_VERSION "\n";
  } else {
    // Two valid options together also end here.
    answer.standardError =
        "zelvorand takes no arguments; see zelvorand --help\n";
    answer.exitStatus = usageErrorStatus;
  }
  return answer;
}

}  // namespace viewer
