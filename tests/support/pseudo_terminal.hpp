#pragma once
// A pseudo-terminal for the tests of what runs on a terminal: the code
// under test on the terminal side, the test on the other, reading what it
// writes.

#include <array>
#include <stdexcept>
#include <string>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "console/output/terminal_size.hpp"

namespace console::testing {

class PseudoTerminal {
 public:
  explicit PseudoTerminal(TerminalSize size) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(size.columns);
    ws.ws_row = static_cast<unsigned short>(size.rows);
    if (openpty(&master_, &terminal_, nullptr, nullptr, &ws) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
  }
  ~PseudoTerminal() {
    close(master_);
    close(terminal_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int terminal() const { return terminal_; }

  // What the session wrote since last asked: at least `expected` bytes if
  // they come before thirty seconds (a hang, even on a busy machine), and
  // what follows them without a pause.
  std::string written(std::size_t expected) const {
    std::string bytes;
    pollfd readable{master_, POLLIN, 0};
    while (::poll(&readable, 1, bytes.size() < expected ? 30'000 : 100) > 0) {
      std::array<char, 4096> buffer;
      const ssize_t n = ::read(master_, buffer.data(), buffer.size());
      if (n <= 0) break;
      bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return bytes;
  }

  termios settings() const {
    termios t{};
    tcgetattr(terminal_, &t);
    return t;
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
};

}  // namespace console::testing
