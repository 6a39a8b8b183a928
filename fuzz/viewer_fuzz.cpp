// The whole viewer on an in-memory terminal fed random input: random bytes
// and well-known key sequences in random reads, with random silences and
// resizes, the terminal too small at times. Whenever the viewer waits, the
// window must show 18 consecutive lines of the document with the top line
// in 1..120 and the indicator saying which.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/terminal/terminal_host.hpp"
#include "tests/support/fake_terminal.hpp"
#include "viewer/document_lines.hpp"
#include "viewer/viewer_main.hpp"

namespace {

using console::Clock;

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr std::string_view knownKeys[] = {
    "\x1b[B",  "\x1bOB", "\x1b[A",       "d",         "u",         "e",
    "h",       "p",      "\x1b[21~",     "\x1b[1;2Q", "\x1b[1;5F", "\x1b[19;5~",
    "\x1b[5~", "\x1b[H", "\x1b\x1b[20~", "\x1b",      "\x1b[",     "\x1bq",
};

// The in-memory terminal of the tests, with a script made of the input,
// that checks the screen whenever the viewer waits.
class FuzzTerminal : public console::testing::FakeTerminal {
 public:
  FuzzTerminal(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
      const std::uint8_t op = next();
      const auto gap = std::chrono::milliseconds(next() % 200);
      switch (op % 8) {
        case 5: {
          const int columns = 20 + next() % 120;
          resize({columns, 10 + next() % 40}, gap);
          break;
        }
        case 6:
        case 7:
          type(std::string(knownKeys[next() % std::size(knownKeys)]), gap);
          break;
        default: {
          std::string bytes;
          const std::size_t length = 1 + next() % 16;
          for (std::size_t k = 0; k < length && i < size; ++k) {
            bytes += static_cast<char>(next());
          }
          type(bytes, gap);
        }
      }
    }
  }

  void watch(const console::Console& console) { console_ = &console; }

  console::TerminalInput poll(std::optional<Clock::duration> timeout) override {
    if (!timeout || *timeout > Clock::duration::zero()) checkWindow();
    // What was written is not looked at: keep memory flat.
    output.clear();
    writes.clear();
    return FakeTerminal::poll(timeout);
  }

 private:
  // The window and the indicator agree with each other and the document.
  // The host's probe waits for the terminal's answers while entering, before
  // the viewer has a screen (still mode 0): there is nothing to check yet.
  void checkWindow() {
    const console::Screen& screen = console_->screen();
    if (screen.mode() == 0 && !viewing_) return;
    viewing_ = true;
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

  const console::Console* console_ = nullptr;
  bool viewing_ = false;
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
  console::TerminalHost host(terminal);
  console::Console console(host);
  terminal.watch(console);
  try {
    viewer::runViewer(console);
    require(console.screen().mode() == 0);  // only a quit key ends it
  } catch (const console::testing::ScriptEnded&) {
  }
  return 0;
}
