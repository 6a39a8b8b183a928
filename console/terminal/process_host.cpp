// The console of a program run in a terminal: the terminal host on the
// process's own terminal session.

#include <memory>

#include "console/console.hpp"
#include "console/terminal/terminal_host.hpp"
#include "console/terminal/terminal_session.hpp"
#include "console/terminal/terminal_signals.hpp"

namespace console {

namespace {

class ProcessTerminalHost final : public Host {
 public:
  void enter() override { host_.enter(); }
  void leave() override { host_.leave(); }
  void show(const Screen& screen) override { host_.show(screen); }
  std::string takeKey() override { return host_.takeKey(); }
  void waitForInput() override { host_.waitForInput(); }

 private:
  TerminalSession session_;
  TerminalHost host_{session_};
};

}  // namespace

std::unique_ptr<Host> processHost() {
  return std::make_unique<ProcessTerminalHost>();
}

int endAfterSignal(int signal) {
  signals::dieOf(signal);
}

}  // namespace console
