#pragma once
// What the command line asks of the program: the viewer, its usage, its
// version, or nothing it understands.

#include <span>
#include <string>
#include <string_view>

namespace viewer {

// The exit status for a command line the program does not take.
inline constexpr int usageErrorStatus = 2;

struct CommandLineAnswer {
  bool runViewer = false;      // no arguments: the viewer, as always
  std::string standardOutput;  // otherwise what to print, and where,
  std::string standardError;
  int exitStatus = 0;  // and the status to exit with
};

// The answer to these arguments (the program's name left out).
CommandLineAnswer answerCommandLine(
    std::span<const std::string_view> arguments);

}  // namespace viewer
