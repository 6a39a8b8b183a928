// The whole viewer on an in-memory terminal fed random input: random bytes
// and well-known key sequences in random reads, with random silences and
// resizes, the terminal too small at times. Whenever the viewer waits, the
// window must show 18 consecutive lines of the document with the top line
// in 1..120 and the indicator saying which.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "viewer/document_lines.hpp"
#include "viewer/viewer_main.hpp"

namespace {

using console::Clock;

void require(bool condition) {
  if (!condition) std::abort();
}

struct ScriptEnded {};

constexpr std::string_view knownKeys[] = {
    "\x1b[B",  "\x1bOB", "\x1b[A",       "d",         "u",         "e",
    "h",       "p",      "\x1b[21~",     "\x1b[1;2Q", "\x1b[1;5F", "\x1b[19;5~",
    "\x1b[5~", "\x1b[H", "\x1b\x1b[20~", "\x1b",      "\x1b[",     "\x1bq",
};

class FuzzTerminal : public console::Terminal {
 public:
  struct Arrival {
    std::string bytes;
    Clock::duration after;
    bool resize;
    console::TerminalSize size;
  };

  FuzzTerminal(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
      const std::uint8_t op = next();
      const auto gap = std::chrono::milliseconds(next() % 200);
      switch (op % 8) {
        case 5:
          script_.push_back({
              "", gap, true, {20 + next() % 120, 10 + next() % 40}
          });
          break;
        case 6:
        case 7:
          script_.push_back(
              {std::string(knownKeys[next() % std::size(knownKeys)]),
               gap,
               false,
               {}});
          break;
        default: {
          std::string bytes;
          const std::size_t length = 1 + next() % 16;
          for (std::size_t k = 0; k < length && i < size; ++k) {
            bytes += static_cast<char>(next());
          }
          script_.push_back({bytes, gap, false, {}});
        }
      }
    }
  }

  void watch(const console::Console& console) { console_ = &console; }

  void enter() override {}
  void leave() override {}
  console::TerminalSize size() override { return size_; }
  void write(std::string_view bytes) override { written_ += bytes.size(); }
  console::TerminalInput poll(std::optional<Clock::duration> timeout) override {
    if (!timeout || *timeout > Clock::duration::zero()) checkWindow();
    if (script_.empty()) {
      if (!timeout) throw ScriptEnded{};
      clock_ += *timeout;
      return {};
    }
    Arrival& next = script_.front();
    if (timeout && next.after > *timeout) {
      clock_ += *timeout;
      next.after -= *timeout;
      return {};
    }
    clock_ += next.after;
    console::TerminalInput input{std::move(next.bytes), next.resize};
    if (next.resize) size_ = next.size;
    script_.pop_front();
    return input;
  }
  Clock::time_point now() override { return clock_; }
  unsigned char eraseCharacter() override { return 0x7F; }

 private:
  // The window and the indicator agree with each other and the document.
  void checkWindow() const {
    const console::Screen& screen = console_->screen();
    require(screen.mode() == 9);
    std::string indicator;
    for (int col = 63; col <= 78; ++col) {
      indicator += static_cast<char>(screen.cellAt({23, col}).character);
    }
    const int top = std::atoi(indicator.c_str());
    require(top >= 1 && top <= viewer::lastTop);
    require(indicator.substr(0, viewer::statusText(top).size()) ==
            viewer::statusText(top));
    for (int j = 0; j < viewer::windowRows; ++j) {
      const std::string& line = document_.lineAt(top + j);
      for (int col = 0; col < viewer::lineWidth; ++col) {
        require(
            screen.cellAt({3 + j, 4 + col}).character ==
            static_cast<unsigned char>(line[static_cast<std::size_t>(col)]));
      }
    }
  }

  std::deque<Arrival> script_;
  console::TerminalSize size_{80, 25};
  Clock::time_point clock_{};
  std::size_t written_ = 0;
  const console::Console* console_ = nullptr;
  viewer::DocumentLines document_ = [] {
    viewer::DocumentLines lines;
    lines.loadDocument();
    return lines;
  }();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzTerminal terminal(data, size);
  console::Console console(terminal);
  terminal.watch(console);
  try {
    viewer::runViewer(console);
    require(console.screen().mode() == 0);  // only a quit key ends it
  } catch (const ScriptEnded&) {
  }
  return 0;
}
