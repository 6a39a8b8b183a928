#pragma once
// The PC colour console the viewer is written for: display modes, colour
// attributes and palette, cursor, text output and a key poll that never
// waits, shown through a Host (a terminal, a pixel display).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/errors.hpp"
#include "console/host.hpp"
#include "console/screen.hpp"

namespace console {

// Where this process shows its console: the terminal it runs in, or the
// display of the build's own host. Each build links exactly one.
std::unique_ptr<Host> processHost();
// The end of a process that Interrupted stopped, its display given back by
// then: where the platform has signals it dies of this one, as its parent
// expects; the status to exit with is returned otherwise. Defined by the
// same host as processHost.
int endAfterSignal(int signal);

class Console {
 public:
  explicit Console(Host& host);
  // Gives the display and keyboard back; nothing more is drawn.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void setScreenMode(int mode);
  void setForeground(int attribute);
  void setPaletteEntry(int attribute, std::int32_t displayColour);
  void moveCursor(int row, int col);
  void printText(std::string_view text);
  void printLine(std::string_view text);
  // At once: empty when no key is pending, one character for an ordinary
  // key, or code 0 and the PC scan code for an extended one.
  std::string pollKey();

  // The pause between two empty polls: shows the screen, then blocks
  // until input arrives, using no CPU while nothing happens.
  void waitForInput();

  const Screen& screen() const { return screen_; }

 private:
  Host& host_;
  Screen screen_;
  bool entered_ = false;
};

}  // namespace console
