#pragma once
// A Host in memory: PC key codes handed out from a script, and a copy of
// every screen shown. The program's wait for a key past the script's end
// ends the run.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "console/host.hpp"
#include "console/key_queue.hpp"

namespace console::testing {

// Thrown when the program waits for a key that the script does not have.
struct KeysEnded {};

class ScriptHost final : public Host {
 public:
  explicit ScriptHost(std::deque<std::string> keys = {})
      : keys_(std::move(keys)) {}

  void enter() override {}
  void leave() override {}
  void show(const Screen& screen) override {
    if (shown.empty() || shown.back().version() != screen.version()) {
      shown.push_back(screen);
    }
  }
  std::string takeKey() override { return keys_.take(); }
  void waitForInput() override {
    if (keys_.empty()) throw KeysEnded{};
  }

  std::vector<Screen> shown;  // each screen that differed from the last

 private:
  KeyQueue keys_;
};

}  // namespace console::testing
