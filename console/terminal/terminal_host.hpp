#pragma once
// The console shown on a byte terminal: the screen becomes a picture, the
// picture the fewest bytes that make the terminal show it, and the bytes
// the terminal sends become PC key codes.

#include <optional>
#include <string>

#include "console/host.hpp"
#include "console/key_queue.hpp"
#include "console/output/terminal_display.hpp"
#include "console/terminal/input/input_queue.hpp"
#include "console/terminal/linux_console/raw_keys.hpp"
#include "console/terminal/probe/capabilities.hpp"
#include "console/terminal/probe/probe.hpp"
#include "console/terminal/terminal.hpp"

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
  // How many keys are taken from memory before the terminal is looked at
  // again, so that a request to end acts at once however much is queued.
  static constexpr int keysBetweenLooks = 64;

  void probe();
  Clock::time_point askTerminal();
  std::string consolePaletteFor(const Screen& screen);
  void take(const TerminalInput& input);
  void takeScanCodes();

  Terminal& terminal_;
  bool entered_ = false;
  Capabilities capabilities_;
  TerminalDisplay display_;
  // What the Linux console's palette holds, when known.
  std::optional<SixteenColours> consoleColours_;
  InputQueue input_;
  ProbeReader probeReader_;
  KeyQueue typedDuringProbe_;
  // Where keys come from: the bytes the terminal sends, or, once the Linux
  // console's keyboard is taken raw, its scan codes.
  std::optional<linux_console::RawKeys> rawKeys_;
  bool readSinceShown_ = false;
  int keysSinceLook_ = 0;
};

}  // namespace console
