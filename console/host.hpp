#pragma once
// The seam between the PC console and what shows it: a terminal, a pixel
// display, a native console window. The console owns the screen and checks
// every argument; a host shows the screen and turns its world's input into
// PC key codes.

#include <string>

#include "console/screen.hpp"

namespace console {

class Host {
 public:
  virtual ~Host() = default;

  // Takes over the display and the keyboard. Throws IllegalFunctionCall,
  // having changed nothing, when the display cannot show the screen.
  virtual void enter() = 0;
  // Gives them back exactly as they were found. Safe to call twice, and
  // before enter.
  virtual void leave() = 0;

  // Shows the screen as it is now; cheap when nothing changed since the
  // last call (see Screen::version).
  virtual void show(const Screen& screen) = 0;
  // At once: empty when no key is pending, one character for an ordinary
  // key, or code 0 and the PC scan code for an extended one.
  virtual std::string takeKey() = 0;
  // Blocks (or yields to the host's world) until input or another event
  // arrives, using no CPU while nothing happens. Throws Interrupted or
  // TerminalLost when the session has to end.
  virtual void waitForInput() = 0;
};

}  // namespace console
