// The whole viewer on an in-memory terminal fed random input: random bytes
// and well-known key sequences in random reads, with random silences and
// resizes, the terminal too small at times, or misreporting its size.
// Every frame is replayed into the tests' terminal model, which refuses any
// byte it does not expect. Whenever the viewer waits, the window must show
// 18 consecutive lines of the document with the top line in 1..120 and the
// indicator saying which, and the terminal must show the screen (or, where
// it does not fit, the request for more room) exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/output/picture.hpp"
#include "console/terminal/terminal_host.hpp"
#include "tests/support/fake_terminal.hpp"
#include "tests/support/replay_terminal.hpp"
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
    console::TerminalSize last = terminalSize;
    while (i < size) {
      const std::uint8_t op = next();
      const auto gap = std::chrono::milliseconds(next() % 200);
      switch (op % 8) {
        case 3:
          // The same size, its contents lost, as after a stop.
          resize(last, gap);
          break;
        case 5: {
          const int columns = 20 + next() % 120;
          last = {columns, 10 + next() % 40};
          resize(last, gap);
          break;
        }
        case 4: {
          // A size the terminal misreports: no columns or rows, or more
          // than any window has.
          constexpr console::TerminalSize misreported[] = {
              {0,     25   },
              {80,    0    },
              {65535, 65535},
              {2000,  40   },
              {100,   600  }
          };
          last = misreported[next() % std::size(misreported)];
          resize(last, gap);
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

  void write(std::string_view bytes) override {
    FakeTerminal::write(bytes);
    // The probe's questions and the modes its answer adds are no frames.
    if (bytes == console::probeQuery || bytes == startModes) return;
    // A terminal without a column or a row is written nothing.
    require(shown_.has_value());
    try {
      shown_->frame(bytes);
    } catch (const console::testing::ReplayError&) {
      std::abort();
    }
  }

  console::TerminalInput poll(std::optional<Clock::duration> timeout) override {
    if (!timeout || *timeout > Clock::duration::zero()) {
      checkWindow();
      checkTerminal();
    }
    // Memory stays flat: the model keeps what the bytes did.
    output.clear();
    writes.clear();
    console::TerminalInput input = FakeTerminal::poll(timeout);
    if (input.needsRepaint) shown_ = modelOf(terminalSize);
    return input;
  }

 private:
  // The terminal a reported size stands for: one of that size, or, past
  // belief, the 80x24 terminal that misreports it; none without a side.
  static std::optional<console::testing::ReplayTerminal> modelOf(
      console::TerminalSize size) {
    if (size.columns <= 0 || size.rows <= 0) return std::nullopt;
    if (size.columns > console::maximumColumns ||
        size.rows > console::maximumRows) {
      return console::testing::ReplayTerminal(80, 24);
    }
    return console::testing::ReplayTerminal(size.columns, size.rows);
  }

  // The terminal shows exactly the screen, or where it does not fit the
  // request for more room.
  void checkTerminal() const {
    if (!viewing_ || !shown_) return;
    const console::Picture shown = shown_->picture();
    const console::Picture wanted =
        console::showsScreen(terminalSize)
            ? console::pictureOf(console_->screen(), shown.width, shown.height)
            : console::tooSmallNotice(shown.width, shown.height);
    require(shown == wanted);
  }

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
  std::optional<console::testing::ReplayTerminal> shown_ =
      console::testing::ReplayTerminal(80, 25);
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
