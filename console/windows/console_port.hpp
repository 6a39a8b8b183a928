#pragma once
// The port through which the Windows host reaches a console: the process's
// own (console_session, the only Windows code) or one in memory for tests.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/errors.hpp"
#include "console/output/terminal_size.hpp"
#include "console/windows/key_events.hpp"

namespace console {

struct ConsoleKeyRecord {
  ConsoleKeyEvent event;
  std::uint16_t repeatCount = 1;  // a held key's repeats, folded into one
};

struct ConsoleInput {
  std::vector<ConsoleKeyRecord> keys;  // what arrived, possibly nothing
  bool resized = false;  // the window changed size: its contents are unknown
};

class ConsolePort {
 public:
  virtual ~ConsolePort() = default;

  // Turns on the program's modes (key events, virtual terminal output in
  // UTF-8, the alternate screen). Throws IllegalFunctionCall, having
  // changed nothing, when there is no console, it cannot take virtual
  // terminal output, or its window is too small.
  virtual void enter() = 0;
  // Gives the console back exactly as it was found. Safe to call twice.
  virtual void leave() = 0;

  // The window's size in cells (not its scroll-back buffer's).
  virtual TerminalSize size() = 0;
  // One frame of output, written whole.
  virtual void write(std::string_view bytes) = 0;
  // What has arrived; when `wait`, first blocks until something does.
  // Throws TerminalLost when the console is closing.
  virtual ConsoleInput read(bool wait) = 0;
};

}  // namespace console
