#pragma once
// The console shown on a byte terminal: the screen becomes a picture, the
// picture the fewest bytes that make the terminal show it, and what the
// terminal sends becomes PC key codes through the key source it has.

#include <memory>
#include <optional>
#include <string>

#include "console/host.hpp"
#include "console/output/terminal_display.hpp"
#include "console/terminal/byte_keys.hpp"
#include "console/terminal/input/key_source.hpp"
#include "console/terminal/probe/capabilities.hpp"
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

  TerminalReplies probe(ByteKeys& keys);
  Clock::time_point askTerminal(ByteKeys& keys);
  std::string consolePaletteFor(const Screen& screen);
  void take(const TerminalInput& input);
  void switchKeys(std::unique_ptr<KeySource> next);

  Terminal& terminal_;
  bool entered_ = false;
  Capabilities capabilities_;
  TerminalDisplay display_;
  // What the Linux console's palette holds, when known.
  std::optional<SixteenColours> consoleColours_;
  // The bytes the terminal sends, or, once the Linux console's keyboard
  // is taken raw, its scan codes.
  std::unique_ptr<KeySource> keys_;
  bool readSinceShown_ = false;
  int keysSinceLook_ = 0;
};

}  // namespace console
