// Writes out every frame the output makes of random screens and of scripted
// runs of the viewer, one line a frame, so that two builds can be compared
// byte for byte (scripts/compare-output builds this against each). What it
// drives is the output's and the terminal host's public interface, which
// the builds compared share.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/terminal/terminal_host.hpp"
#include "tests/support/fake_terminal.hpp"
#include "tests/support/random_console.hpp"
#include "tests/support/recorded_replies.hpp"
#include "viewer/viewer_main.hpp"

namespace {

using namespace std::chrono_literals;
using console::OutputCapabilities;
using console::TerminalSize;

// One frame as a line: what made it, then its bytes, with every byte
// outside printable ASCII (and the backslash) as \xNN.
void writeFrame(std::FILE* out, const std::string& label,
                std::string_view bytes) {
  std::string line = label + " " + std::to_string(bytes.size()) + ":";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      line += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      line += hex;
    }
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
}

OutputCapabilities capabilitiesOf(console::ColourDepth depth, bool sync,
                                  const console::SixteenColours& sixteen) {
  OutputCapabilities capabilities;
  capabilities.colourDepth = depth;
  capabilities.synchronizedOutput = sync;
  capabilities.sixteen = sixteen;
  return capabilities;
}

// The ways of speaking a terminal may be spoken to.
std::vector<OutputCapabilities> everyCapability() {
  using console::ColourDepth;
  const console::SixteenColours standard = console::standardColours();
  const console::SixteenColours ownPalette =
      console::sixteenColoursOf(console::defaultPalette());
  return {
      capabilitiesOf(ColourDepth::trueColour, true, standard),
      capabilitiesOf(ColourDepth::trueColour, false, standard),
      capabilitiesOf(ColourDepth::indexed256, true, standard),
      capabilitiesOf(ColourDepth::indexed16, false, standard),
      capabilitiesOf(ColourDepth::indexed16, false, ownPalette),
  };
}

// Mostly the sizes terminals have, and a few that cannot take the screen.
constexpr TerminalSize sizes[] = {
    {80,   25},
    {80,   25},
    {80,   24},
    {100,  30},
    {81,   26},
    {132,  43},
    {79,   24},
    {80,   23},
    {0,    0 },
    {2000, 40},
};

// Random screens (the console's operations at random, among them the
// window moved by a line or a page, and the screen's own scroll), each
// framed after one to three operations, with now and then a resize, a
// terminal whose contents were lost, or new capabilities.
void traceScreens(std::FILE* out, unsigned seeds, int steps) {
  const std::vector<OutputCapabilities> capabilities = everyCapability();
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    console::testing::RandomConsole screens(seed);
    std::mt19937 random(std::mt19937::result_type{seed} * 7919u);
    auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    auto sizeAt = [&](int n) { return sizes[static_cast<std::size_t>(n)]; };
    auto capabilityAt = [&](int n) {
      return capabilities[static_cast<std::size_t>(n)];
    };
    const int lastSize = static_cast<int>(std::size(sizes)) - 1;
    const int lastCapability = static_cast<int>(capabilities.size()) - 1;
    TerminalSize size = sizeAt(pick(0, pick(0, 1) == 0 ? 1 : lastSize));
    console::TerminalDisplay display;
    display.setCapabilities(capabilityAt(pick(0, lastCapability)));
    display.reset(size);
    for (int step = 1; step <= steps; ++step) {
      const int event = pick(0, 99);
      if (event < 3) {
        size = sizeAt(pick(0, lastSize));
        display.invalidate(size);
      } else if (event < 5) {
        display.invalidate(size);
      } else if (event < 7) {
        display.setCapabilities(capabilityAt(pick(0, lastCapability)));
      }
      for (int n = pick(0, 3) == 0 ? pick(2, 3) : 1; n > 0; --n)
        screens.step();
      writeFrame(out,
                 "screens " + std::to_string(seed) + " " + std::to_string(step),
                 display.frame(screens.screen(), size));
    }
  }
}

// What the viewer's keys send, and a few keys it ignores.
const std::string keys[] = {
    "\x1b[B",   "\x1b[B",    "\x1b[B",    "\x1bOB", "\x1b[A",
    "\x1b[A",   "\x1b[A",    "p",         "d",      "u",
    "D",        "h",         "e",         "x",      "\x1b[24~",
    "\x1b[21~", "\x1b[1;2Q", "\x1b[1;5F", "\x1b[H",
};

struct ProbedTerminal {
  const char* name;
  const std::string* replies;  // none: a terminal that answers nothing
};

// The viewer through the terminal host on an in-memory terminal that
// answers the probe as real terminals do, with random keys, some arriving
// together, now and then a resize, and Q at the end. Every write is a line.
void traceViewer(std::FILE* out, unsigned seeds, int keyCount) {
  namespace replies = console::testing::replies;
  const ProbedTerminal terminals[] = {
      {"xterm",  &replies::xterm       },
      {"vte",    &replies::vte         },
      {"kitty",  &replies::kitty       },
      {"tmux",   &replies::tmux        },
      {"screen", &replies::screen      },
      {"linux",  &replies::linuxConsole},
      {"st",     &replies::st          },
      {"silent", nullptr               },
  };
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    std::mt19937 random(std::mt19937::result_type{seed} * 104729u);
    auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    const ProbedTerminal& terminal =
        terminals[static_cast<std::size_t>(seed) % std::size(terminals)];
    console::testing::FakeTerminal fake;
    if (terminal.replies) {
      fake.probeAnswer = *terminal.replies;
    } else {
      fake.probeAnswer.reset();
    }
    fake.terminalSize = sizes[static_cast<std::size_t>(pick(0, 5))];
    for (int n = 0; n < keyCount; ++n) {
      if (pick(0, 49) == 0) {
        fake.resize(sizes[static_cast<std::size_t>(pick(0, 7))], 50ms);
      }
      // A quarter of the keys arrive with the one before.
      const auto after = pick(0, 3) == 0 ? 0ms : 100ms;
      fake.type(keys[static_cast<std::size_t>(
                    pick(0, static_cast<int>(std::size(keys)) - 1))],
                after);
    }
    fake.type("q", 100ms);
    try {
      console::TerminalHost host(fake);
      console::Console console(host);
      viewer::runViewer(console);
    } catch (const console::testing::ScriptEnded&) {
    } catch (const console::IllegalFunctionCall& error) {
      writeFrame(out, "viewer " + std::to_string(seed) + " error",
                 error.what());
    }
    int n = 0;
    for (const std::string& bytes : fake.writes) {
      writeFrame(out,
                 "viewer " + std::to_string(seed) + " " + terminal.name + " " +
                     std::to_string(++n),
                 bytes);
    }
  }
}

unsigned numberOf(const char* text) {
  return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: %s SCREEN-SEEDS VIEWER-SEEDS\n"
                 "  writes every frame of that many random screens (400 "
                 "frames each) and scripted viewer runs (300 keys each)\n",
                 argv[0]);
    return 2;
  }
  traceScreens(stdout, numberOf(argv[1]), 400);
  traceViewer(stdout, numberOf(argv[2]), 300);
  return 0;
}
