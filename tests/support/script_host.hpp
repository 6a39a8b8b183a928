#pragma once
// A Host in memory: PC key codes handed out from a script, and a copy of
// every screen shown. The program's wait for a key past the script's end
// ends the run.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "console/errors.hpp"
#include "console/host.hpp"
#include "console/key_queue.hpp"

namespace console::testing {

// Thrown when the program waits for a key that the script does not have.
struct KeysEnded {};

class ScriptHost final : public Host {
 public:
  // The keys pending from the start, as if typed before the program looked.
  explicit ScriptHost(std::deque<std::string> keys = {})
      : keys_(std::move(keys)) {}

  // A key that arrives during a wait, one wait after the key typed before
  // it: each is taken alone, with the screen shown before it comes.
  void type(std::string key) { arrivals_.push_back(std::move(key)); }

  void enter() override {
    ++enterCount;
    if (refusesToEnter) throw IllegalFunctionCall("the display refuses");
    entered = true;
  }
  void leave() override {
    ++leaveCount;
    entered = false;
  }
  void show(const Screen& screen) override {
    if (shown.empty() || shown.back().version() != screen.version()) {
      shown.push_back(screen);
    }
  }
  std::string takeKey() override { return keys_.take(); }
  void waitForInput() override {
    if (!keys_.empty()) return;
    if (arrivals_.empty()) throw KeysEnded{};
    keys_.push(std::move(arrivals_.front()));
    arrivals_.pop_front();
  }

  // When set, enter throws IllegalFunctionCall, as a display too small
  // for the screen does, and the host stays as it was.
  bool refusesToEnter = false;

  bool entered = false;
  int enterCount = 0;         // calls, refused ones too
  int leaveCount = 0;         // calls
  std::vector<Screen> shown;  // each screen that differed from the last

 private:
  KeyQueue keys_;
  std::deque<std::string> arrivals_;
};

}  // namespace console::testing
