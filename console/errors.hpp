#pragma once
// The ways the console stops the program.

#include <stdexcept>

namespace console {

// An operation was given an argument out of range, or the display cannot
// show the mode asked for (no terminal, or one smaller than 80x24).
class IllegalFunctionCall : public std::runtime_error {
 public:
  IllegalFunctionCall() : std::runtime_error("Illegal function call") {}
};

// A signal from outside asked the program to stop.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(int signalNumber)
      : std::runtime_error("stopped by a signal"), signal(signalNumber) {}
  int signal;
};

// The terminal went away: end of input, a hang-up or a failed write.
class TerminalLost : public std::runtime_error {
 public:
  TerminalLost() : std::runtime_error("the terminal went away") {}
};

}  // namespace console
