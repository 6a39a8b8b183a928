#pragma once
// The console shown on a byte terminal: the screen becomes a picture, the
// picture the fewest bytes that make the terminal show it, and the bytes
// the terminal sends become PC key codes.

#include <chrono>
#include <optional>
#include <string>

#include "console/host.hpp"
#include "console/terminal/capabilities.hpp"
#include "console/terminal/key_decoder.hpp"
#include "console/terminal/terminal.hpp"
#include "console/terminal/terminal_display.hpp"

namespace console {

class TerminalHost final : public Host {
 public:
  explicit TerminalHost(Terminal& terminal);

  void enter() override;
  void leave() override;
  void show(const Screen& screen) override;
  std::string takeKey() override;
  void waitForInput() override;

 private:
  // How long a lone ESC waits for the rest of a sequence before it counts
  // as the Esc key: short enough not to be felt, long enough for the rest
  // of a sequence sent at once to arrive even over ssh.
  static constexpr auto escapeTimeout = std::chrono::milliseconds(40);
  // How long a sequence already begun waits for its end: it was almost
  // certainly cut by the transport, and settling it early would type its
  // tail (a cut Alt+q ending in q would quit).
  static constexpr auto sequenceTimeout = std::chrono::milliseconds(150);

  Capabilities probe();
  std::string consolePaletteFor(const Screen& screen);
  void take(const TerminalInput& input);
  std::string decodePending();
  Clock::duration quietTime() const;
  bool pendingIsQuiet();

  Terminal& terminal_;
  bool entered_ = false;
  Capabilities capabilities_;
  TerminalDisplay display_;
  // What the Linux console's palette holds, when known.
  std::optional<SixteenColours> consoleColours_;
  std::string pending_;
  CutItem skipping_ = CutItem::none;  // the rest of a sequence to drop
  Clock::time_point lastInput_{};
};

}  // namespace console
