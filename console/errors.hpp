#pragma once
// The ways the console stops the program.

#include <stdexcept>
#include <string>
#include <utility>

namespace console {

// An operation was given an argument out of range, or the display cannot
// show the mode asked for (no terminal, or one smaller than 80x24). The
// message is always the same; the reason says, in plain words, which
// check refused.
class IllegalFunctionCall : public std::runtime_error {
 public:
  explicit IllegalFunctionCall(std::string reason)
      : std::runtime_error("Illegal function call"),
        reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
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
