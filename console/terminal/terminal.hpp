#pragma once
// The port through which the console reaches a terminal: the process's own
// (terminal_session) or one in memory for tests.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/errors.hpp"
#include "console/output/terminal_size.hpp"
#include "console/terminal/input/key_source.hpp"

namespace console {

struct TerminalInput {
  std::string bytes;          // what arrived, possibly nothing
  bool needsRepaint = false;  // resized or resumed: its contents are unknown
  // Stopped and continued meanwhile: the terminal was someone else's, and
  // what it was asked may not have been answered to us.
  bool resumed = false;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Puts the terminal in the program's modes (raw input, alternate screen,
  // no cursor, no autowrap, keyboard modes). Throws IllegalFunctionCall,
  // having changed nothing, when there is no terminal or it is too small.
  virtual void enter() = 0;
  // Gives the terminal back exactly as it was found. Safe to call twice.
  virtual void leave() = 0;
  // Modes found out after enter(): `start` is written now and whenever the
  // terminal is taken back after a stop; `exit` on every way out, before
  // the alternate screen is left.
  virtual void addModes(std::string_view start, std::string_view exit) = 0;

  virtual TerminalSize size() = 0;
  // One frame of output, written whole.
  virtual void write(std::string_view bytes) = 0;
  // Waits at most `timeout` (never, when zero; until something happens,
  // when absent) and returns what arrived. Throws Interrupted or
  // TerminalLost when the session has to end. A request to stop is acted
  // on here: the terminal is given back, and taken again when continued.
  virtual TerminalInput poll(std::optional<Clock::duration> timeout) = 0;
  // While the terminal is being asked what it can do, a request to stop
  // waits for the answer, which would otherwise reach the user's shell;
  // it is acted on by the first poll after the deferral ends.
  virtual void deferStops(bool defer) = 0;
  virtual Clock::time_point now() = 0;
  // termios VERASE: the byte the Backspace key sends.
  virtual unsigned char eraseCharacter() = 0;
  // The keys of the Linux console's keyboard as the PC's own scan codes,
  // from now on, where this terminal is such a console and lets the
  // program have it (given back with the terminal); nothing, with nothing
  // changed, elsewhere. The source lives no longer than the terminal's
  // stay in the program's modes.
  virtual std::unique_ptr<KeySource> takeScanCodes() { return nullptr; }
};

}  // namespace console
