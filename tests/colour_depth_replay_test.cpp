// The renderer's frames at each colour depth, replayed by effect: a
// terminal of that depth shows the wanted picture in the nearest colours
// it has, cell for cell, whatever the screen does.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/output/picture.hpp"
#include "console/output/renderer.hpp"
#include "tests/support/random_console.hpp"
#include "tests/support/replay_terminal.hpp"

namespace console {
namespace {

using testing::RandomConsole;
using testing::ReplayTerminal;

// The colour a terminal of this depth shows for `colour`.
Rgb shownAt(Rgb colour, const OutputCapabilities& capabilities) {
  // The two palette depths go through an entry number and back to a colour, so what returns is a
  // colour the terminal really has. The sixteen-colour case leaves the switch for the return below
  // it.
  switch (capabilities.colourDepth) {
    case ColourDepth::trueColour:
      return colour;
    case ColourDepth::indexed256:
      return indexedColour(nearestIndexed(colour));
    case ColourDepth::indexed16:
      break;
  }
  // The sixteen colours come from the capabilities, so replacing an entry changes both which one
  // is nearest and what it shows.
  return capabilities.sixteen[static_cast<std::size_t>(
      nearestOf(colour, capabilities.sixteen))];
}

// The picture is taken by value and changed in place, which leaves the caller's picture with its
// exact colours.
Picture shownAt(Picture picture, const OutputCapabilities& capabilities) {
  for (int row = 1; row <= picture.height; ++row) {
    ShownCell* cell = picture.row(row);
    for (int col = 1; col <= picture.width; ++col, ++cell) {
      cell->foreground = shownAt(cell->foreground, capabilities);
      cell->background = shownAt(cell->background, capabilities);
    }
  }
  return picture;
}

// The replay terminal takes 24-bit colours only: each SGR colour by number
// becomes the 24-bit colour a terminal of this depth shows for it, one
// colour a sequence. Normal intensity (22) has nothing to do there.
std::string asTrueColour(std::string_view bytes,
                         const OutputCapabilities& capabilities) {
  // Rewrites one sequence as several: ESC [ 0;91;44 m becomes a reset, then foreground entry 9 (91
  // - 90 + 8), then background entry 4 (44 - 40), both as 24-bit colours.
  std::string out;
  auto colour = [&](int layer, Rgb rgb) {
    out += "\x1b[" + std::to_string(layer) + ";2;" + std::to_string(rgb.red) +
           ';' + std::to_string(rgb.green) + ';' + std::to_string(rgb.blue) +
           'm';
  };
  // Numbers below 16 must come from the capabilities, or a changed palette entry would be replayed
  // in its standard colour.
  auto numbered = [&](int n) {
    return n < 16 ? capabilities.sixteen[static_cast<std::size_t>(n)]
                  : indexedColour(n);
  };
  while (!bytes.empty()) {
    // Finds the byte that ends the parameters, which is m for SGR. ESC [ 5;10 H stops at H, so it
    // is copied through unchanged, a byte at a time. The test for npos has to come before
    // bytes[end] is read.
    const std::size_t end = bytes.find_first_not_of("0123456789;", 2);
    if (!bytes.starts_with("\x1b[") || end == std::string_view::npos ||
        bytes[end] != 'm') {
      out += bytes.front();
      bytes.remove_prefix(1);
      continue;
    }
    // Starting from a single 0 makes ESC [ m a reset, as terminals read it, and a parameter left
    // blank between semicolons counts as 0 too.
    std::vector<int> values{0};
    for (const char c : bytes.substr(2, end - 2)) {
      if (c == ';') {
        values.push_back(0);
      } else {
        values.back() = values.back() * 10 + (c - '0');
      }
    }
    bytes.remove_prefix(end + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int v = values[i];
      if (v == 0) {
        out += "\x1b[0m";
      } else if ((v == 38 || v == 48) && i + 2 < values.size() &&
                 values[i + 1] == 5) {
        colour(v, numbered(values[i + 2]));
        // Steps over the 5 and the entry number, which would otherwise be read as attributes of
        // their own. The 24-bit form below skips four values for the same reason.
        i += 2;
      } else if ((v == 38 || v == 48) && i + 4 < values.size() &&
                 values[i + 1] == 2) {
        colour(v, {static_cast<std::uint8_t>(values[i + 2]),
                   static_cast<std::uint8_t>(values[i + 3]),
                   static_cast<std::uint8_t>(values[i + 4])});
        i += 4;
      } else if (v >= 30 && v <= 37) {
        colour(38, numbered(v - 30));
      } else if (v >= 90 && v <= 97) {
        colour(38, numbered(v - 90 + 8));
      } else if (v >= 40 && v <= 47) {
        colour(48, numbered(v - 40));
      } else if (v >= 100 && v <= 107) {
        // The bright backgrounds are entries 8 to 15: 105 gives 105 - 100 + 8 = 13.
        colour(48, numbered(v - 100 + 8));
      } else if (v != 22) {
        out += "\x1b[" + std::to_string(v) + 'm';  // for the replay to refuse
      }
    }
  }
  return out;
}

// Names the first differing cell, counted from 1 in reading order, which makes a shorter failure
// message than two whole pictures. The loops run over the size of wanted, so got must be at least
// as large.
std::string firstDifference(const Picture& got, const Picture& wanted) {
  for (int row = 1; row <= wanted.height; ++row) {
    for (int col = 1; col <= wanted.width; ++col) {
      if (!(got.at({row, col}) == wanted.at({row, col}))) {
        return "row " + std::to_string(row) + " col " + std::to_string(col);
      }
    }
  }
  return "";
}

TEST(ColourDepthReplay, RandomScreensShowInTheNearestColoursOfEachDepth) {
  OutputCapabilities sixteen;
  sixteen.colourDepth = ColourDepth::indexed16;
  sixteen.synchronizedOutput = false;
  OutputCapabilities indexed = sixteen;
  indexed.colourDepth = ColourDepth::indexed256;
  // The Linux console with crimson in its entry 13, as the viewer sets it.
  OutputCapabilities console = sixteen;
  // Only this entry differs from the plain sixteen, so the third run shows whether the renderer
  // picks its colours from the palette it is given.
  console.sixteen[13] = displayColourRgb(12);

  const std::pair<const char*, OutputCapabilities> depths[] = {
      {"256 colours",             indexed},
      {"16 colours",              sixteen},
      {"16 colours of a palette", console},
  };
  for (const auto& [name, capabilities] : depths) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed));
      RandomConsole random(seed);
      ReplayTerminal terminal(80, 25, false);
      // The renderer starts out knowing nothing of what the terminal shows. This state and the
      // terminal both last through all 60 frames, so a cell wrongly left alone in one frame shows
      // up as a difference.
      TerminalState shown = TerminalState::unknown(80, 25);
      for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        for (int n = random.pick(1, 4); n > 0; --n)
          random.step();
        const Picture wanted = pictureOf(random.screen(), 80, 25);
        const std::string bytes = render(shown, wanted, capabilities);
        // Assertions stop the test at the first bad frame, since later frames build on what the
        // terminal shows by then.
        ASSERT_NO_THROW(terminal.frame(asTrueColour(bytes, capabilities)));
        // The expected side is worked out from the wanted picture alone, without the renderer's
        // bytes, so the two sides meet only in this comparison.
        ASSERT_EQ(
            firstDifference(terminal.picture(), shownAt(wanted, capabilities)),
            "");
      }
    }
  }
}

}  // namespace
}  // namespace console
