#pragma once
// The PC colour console the viewer is written for: display modes, colour
// attributes and palette, cursor, text output and a key poll that never
// waits, shown on a terminal through the Terminal port.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/errors.hpp"
#include "console/screen.hpp"
#include "console/terminal/key_decoder.hpp"
#include "console/terminal/renderer.hpp"
#include "console/terminal/terminal.hpp"

namespace console {

// The terminal this process runs in.
std::unique_ptr<Terminal> processTerminal();

class Console {
 public:
  explicit Console(Terminal& terminal);
  // Gives the terminal back; nothing more is drawn.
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

  // The pause between two empty polls: shows the picture, then blocks
  // until input arrives, using no CPU while nothing happens.
  void waitForInput();

  const Screen& screen() const { return screen_; }

 private:
  // How long a lone ESC waits for the rest of a sequence before it counts
  // as the Esc key: short enough not to be felt, long enough for the rest
  // of a sequence sent at once to arrive even over ssh.
  static constexpr auto escapeTimeout = std::chrono::milliseconds(40);
  // How long a sequence already begun waits for its end: it was almost
  // certainly cut by the transport, and settling it early would type its
  // tail (a cut Alt+q ending in q would quit).
  static constexpr auto sequenceTimeout = std::chrono::milliseconds(150);

  void enterTerminal();
  void take(const TerminalInput& input);
  Clock::duration quietTime() const;
  bool pendingIsQuiet();
  void present();

  Terminal& terminal_;
  Screen screen_;
  bool entered_ = false;
  bool changed_ = false;  // the screen may differ from what was presented
  TerminalState shown_;
  std::string pending_;
  CutItem skipping_ = CutItem::none;  // the rest of a sequence to drop
  Clock::time_point lastInput_{};
};

}  // namespace console
