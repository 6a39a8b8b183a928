#pragma once
// The console shown in a Windows console window: frames drawn by the same
// renderer as on a byte terminal, keys taken from the console's key events,
// which already carry the PC keyboard's scan codes.

#include <string>

#include "console/host.hpp"
#include "console/key_queue.hpp"
#include "console/output/terminal_display.hpp"
#include "console/windows/console_port.hpp"

namespace console {

class WindowsHost : public Host {
 public:
  explicit WindowsHost(ConsolePort& console);

  void enter() override;
  void leave() override;
  void show(const Screen& screen) override;
  std::string takeKey() override;
  void waitForInput() override;

 private:
  void take(const ConsoleInput& input);

  ConsolePort& console_;
  bool entered_ = false;
  TerminalDisplay display_;
  KeyQueue keys_;
};

}  // namespace console
