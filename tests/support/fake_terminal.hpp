#pragma once
// A terminal in memory: scripted input arriving at set times, captured
// output, a size that can change, and a clock that moves only when the
// console waits.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/output/picture.hpp"
#include "console/terminal/linux_console/raw_keys.hpp"
#include "console/terminal/probe/probe.hpp"
#include "console/terminal/terminal.hpp"

namespace console::testing {

// Thrown when the program waits for input that the script does not have:
// the end of a scripted run.
struct ScriptEnded {};

class FakeTerminal : public Terminal {
 public:
  struct Arrival {
    std::string bytes;
    Clock::duration after{};  // how long after the previous arrival
    std::optional<TerminalSize> resizeTo;
    bool resumed = false;  // stopped and continued just before
  };

  // Queues bytes that arrive `after` the previous ones.
  void type(std::string bytes, Clock::duration after = {}) {
    script.push_back({std::move(bytes), after, std::nullopt});
  }
  void resize(TerminalSize newSize, Clock::duration after = {}) {
    script.push_back({"", after, newSize});
  }
  // A stop and a continue, as the session reports them.
  void stopAndContinue(Clock::duration after = {}) {
    script.push_back({"", after, std::nullopt, true});
  }

  void enter() override {
    if (!isTerminal) throw IllegalFunctionCall("no terminal");
    // The product's own rule, as the process's session applies it.
    if (std::string reason = tooSmallReason(
            "the terminal", terminalSize.columns, terminalSize.rows);
        !reason.empty()) {
      throw IllegalFunctionCall(std::move(reason));
    }
    entered = true;
    ++enterCount;
  }
  void leave() override {
    if (entered) ++leaveCount;
    entered = false;
  }
  void addModes(std::string_view start, std::string_view exit) override {
    startModes = start;
    exitModes = exit;
    if (!start.empty()) write(start);
  }
  TerminalSize size() override { return terminalSize; }
  // The probe is counted apart from what is drawn, and answered at once,
  // before anything scripted arrives.
  void write(std::string_view bytes) override {
    if (bytes == probeQuery) {
      ++probeCount;
      if (probeAnswer) script.push_front({*probeAnswer, {}, std::nullopt});
      return;
    }
    writes.emplace_back(bytes);
    output += bytes;
  }
  TerminalInput poll(std::optional<Clock::duration> timeout) override {
    ++pollCount;
    if (script.empty()) {
      if (!timeout) throw ScriptEnded{};
      clock += *timeout;
      return {};
    }
    Arrival& next = script.front();
    if (timeout && next.after > *timeout) {
      clock += *timeout;
      next.after -= *timeout;
      return {};
    }
    clock += next.after;
    TerminalInput input{std::move(next.bytes),
                        next.resizeTo.has_value() || next.resumed,
                        next.resumed};
    if (next.resizeTo) terminalSize = *next.resizeTo;
    script.pop_front();
    return input;
  }
  void deferStops(bool defer) override { stopsDeferred = defer; }
  Clock::time_point now() override { return clock; }
  unsigned char eraseCharacter() override { return erase; }
  std::unique_ptr<KeySource> takeScanCodes() override {
    ++scanCodesAsked;
    if (keyboard == nullptr) return nullptr;
    const auto state = keyboard->state();
    if (!state) return nullptr;
    return std::make_unique<linux_console::RawKeys>(*keyboard, *state);
  }

  // What the terminal answers to the probe: by default, a terminal with
  // synchronized output and 24-bit colour; nothing at all when empty.
  std::optional<std::string> probeAnswer = "\x1b[?2026;2$y\x1b[?62;22c";

  bool isTerminal = true;
  TerminalSize terminalSize{80, 25};
  unsigned char erase = 0x7F;
  std::deque<Arrival> script;

  // The Linux console's keyboard, where it lets the program have it.
  linux_console::ConsoleKeyboard* keyboard = nullptr;
  int scanCodesAsked = 0;

  std::string startModes;
  std::string exitModes;
  bool entered = false;
  bool stopsDeferred = false;
  int enterCount = 0;
  int leaveCount = 0;
  int pollCount = 0;
  int probeCount = 0;
  std::vector<std::string> writes;
  std::string output;
  Clock::time_point clock{};
};

}  // namespace console::testing
