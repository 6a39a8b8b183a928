// zelvorand_key_instructions: the viewer's own code on an in-memory
// terminal, for callgrind to count the instructions each key costs, from
// its arrival to the wait for the next key (decoding, navigation, the
// redraw, the frame). Meant to run as
//
//   valgrind --tool=callgrind --collect-atstart=no ./zelvorand_key_instructions
//
// which writes one dump per key case, named after it; zelvorand_bench does
// so and reads them. Every case is played once unmeasured first, so that
// what is counted is the warm path.

#include <cstdio>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(label) (void)(label)
#endif

#include "console/console.hpp"
#include "console/terminal/probe/probe.hpp"
#include "console/terminal/terminal_host.hpp"
#include "viewer/viewer_main.hpp"

namespace {

struct Press {
  std::string key;
  const char* measuredAs;  // the case it counts for, or nullptr
};

// Hands out one key at each wait; collects from a measured key's arrival
// to the next wait, and dumps a case when the next one begins.
class ScriptedTerminal final : public console::Terminal {
 public:
  explicit ScriptedTerminal(std::deque<Press> script)
      : script_(std::move(script)) {}

  void enter() override {}
  void leave() override {}
  console::TerminalSize size() override { return {80, 25}; }
  // The probe is answered as a terminal that knows only the primary device
  // attributes answers it, at once.
  void write(std::string_view bytes) override {
    if (bytes == console::probeQuery) probeAnswered_ = false;
  }
  void addModes(std::string_view, std::string_view) override {}
  void deferStops(bool) override {}
  console::TerminalInput poll(
      std::optional<console::Clock::duration> timeout) override {
    if (!probeAnswered_) {
      probeAnswered_ = true;
      return {"\x1b[?62;22c", false};
    }
    if (timeout) {
      clock_ += *timeout;
      return {};  // nothing more has arrived meanwhile
    }
    if (collecting_) {
      CALLGRIND_TOGGLE_COLLECT;
      collecting_ = false;
    }
    if (script_.empty()) throw Finished{};
    Press press = std::move(script_.front());
    script_.pop_front();
    if (press.measuredAs != nullptr) {
      if (counting_ != nullptr && press.measuredAs != counting_) dump();
      counting_ = press.measuredAs;
      CALLGRIND_TOGGLE_COLLECT;
      collecting_ = true;
    }
    return {std::move(press.key), false};
  }

  // Writes out what the case counted so far, named after it.
  void dump() {
    if (counting_ != nullptr) CALLGRIND_DUMP_STATS_AT(counting_);
    counting_ = nullptr;
  }
  console::Clock::time_point now() override { return clock_; }
  unsigned char eraseCharacter() override { return 0x7F; }

  struct Finished {};

 private:
  std::deque<Press> script_;
  const char* counting_ = nullptr;  // the case being counted
  bool collecting_ = false;
  bool probeAnswered_ = true;
  console::Clock::time_point clock_{};
};

// Each case: the keys that bring the window where it starts (unmeasured),
// then the key pressed `count` times, measured.
struct Case {
  const char* name;
  std::vector<std::string> setUp;
  std::string key;
  int count;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> list{
      {"line down",   {"h", "d"},      "\x1b[B",   10},
      {"line up",     {"h", "d", "d"}, "\x1b[A",   10},
      {"page down",   {"h"},           "d",        5 },
      {"page up",     {"e"},           "u",        5 },
      {"to end",      {"h"},           "e",        1 },
      {"to start",    {"e"},           "h",        1 },
      {"unbound key", {"h", "d"},      "x",        10},
      {"F12",         {"h", "d"},      "\x1b[24~", 10},
  };
  return list;
}

}  // namespace

int main() {
  std::deque<Press> script;
  for (bool measured : {false, true}) {
    for (const Case& c : cases()) {
      // "to end" and "to start" are taken several times, each after the
      // key that undoes them.
      const int rounds = c.count == 1 ? 5 : 1;
      for (int round = 0; round < rounds; ++round) {
        for (const std::string& key : c.setUp)
          script.push_back({key, nullptr});
        for (int n = 0; n < c.count; ++n)
          script.push_back({c.key, measured ? c.name : nullptr});
      }
    }
  }
  script.push_back({"q", nullptr});
  ScriptedTerminal terminal(std::move(script));
  console::TerminalHost host(terminal);
  try {
    console::Console console(host);
    viewer::runViewer(console);
  } catch (const ScriptedTerminal::Finished&) {
    std::fprintf(stderr, "the script ended before its quit key\n");
    return 1;
  }
  terminal.dump();
  for (const Case& c : cases()) {
    std::printf("%s\t%d\n", c.name, c.count == 1 ? 5 : c.count);
  }
  return 0;
}
