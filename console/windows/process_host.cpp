// The console of a program run in a Windows console: the Windows host on
// the process's own console session.

#include <memory>

#include "console/console.hpp"
#include "console/windows/console_session.hpp"
#include "console/windows/windows_host.hpp"

namespace console {

namespace {

// The session is a base so that it exists before the host that uses it.
struct OwnSession {
  ConsoleSession session;
};

class ProcessConsoleHost final : private OwnSession, public WindowsHost {
 public:
  ProcessConsoleHost() : WindowsHost(session) {}
};

}  // namespace

std::unique_ptr<Host> processHost() {
  return std::make_unique<ProcessConsoleHost>();
}

// The Windows host ends a session with TerminalLost, never Interrupted.
int endAfterSignal(int signal) {
  return 128 + signal;
}

}  // namespace console
