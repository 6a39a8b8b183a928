// Prints, a numbered line each, the PC key code the Windows host makes of
// each key the console delivers, until x: the key path end to end, through
// a real console's key events, with no screen to read back.
#include <string>

#include "console/windows/console_session.hpp"
#include "console/windows/windows_host.hpp"

namespace {

std::string described(const std::string& key) {
  auto code = [&](std::size_t i) {
    return std::to_string(static_cast<unsigned char>(key[i]));
  };
  return key.size() == 2 ? "0 " + code(1) : code(0);
}

}  // namespace

int main() {
  console::ConsoleSession session;
  console::WindowsHost host(session);
  host.enter();
  session.write("ready\r\n");
  for (int n = 1;; ++n) {
    std::string key = host.takeKey();
    while (key.empty()) {
      host.waitForInput();
      key = host.takeKey();
    }
    session.write(std::to_string(n) + ": " + described(key) + "\r\n");
    if (key == "x") break;
  }
  host.leave();
  return 0;
}
