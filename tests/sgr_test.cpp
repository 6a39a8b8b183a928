/*
 * Checks the colour-selecting escape sequences byte for byte, and that no sequence grows past ten
 * parameters. Both tests go through one helper, which asks a copy of the starting state for the
 * wanted colours, collects what it appends and then asks the same copy whether it can now draw
 * them. The copy is discarded afterwards, so one case cannot affect the next.
 */
#include "console/output/sgr.hpp"

#include <string>

#include <gtest/gtest.h>

namespace console {
namespace {

constexpr Rgb black{};
constexpr Rgb red{0xAA, 0x00, 0x00};
constexpr Rgb cyan{0x55, 0xFF, 0xFF};

OutputCapabilities at(ColourDepth depth) {
  OutputCapabilities capabilities;
  capabilities.colourDepth = depth;
  return capabilities;
}

// The SGR for these colours (none: any foreground) from this state.
std::string selected(GraphicState state, std::optional<Rgb> foreground,
                     Rgb background, ColourDepth depth) {
  std::string bytes;
  state.select(bytes, foreground, background, at(depth));
  // The state must also record what it sent, or a later select would repeat a change or leave one
  // out.
  EXPECT_TRUE(state.draws(foreground, background)) << bytes;
  return bytes;
}

TEST(GraphicState, SetsOnlyWhatTheTerminalLacks) {
  const GraphicState redOnBlack(red, black);
  // Neither colour is known, so even black has to be spelled out, and a reset comes first to clear
  // attributes left on.
  const GraphicState unknown(std::nullopt, std::nullopt);
  struct Case {
    const char* name;
    GraphicState from;
    std::optional<Rgb> foreground;
    Rgb background;
    ColourDepth depth;
    std::string bytes;
  };
  const Case cases[] = {
      {"the colours it has: nothing",                 redOnBlack, red,          black,
       ColourDepth::trueColour,                                                                                 ""                                    },
      {"a blank needs only the background",           redOnBlack, std::nullopt, black,
       ColourDepth::trueColour,                                                                                 ""                                    },
      {"another foreground",                          redOnBlack, cyan,         black, ColourDepth::trueColour,
       "\x1b[38;2;85;255;255m"                                                                                                                        },
      {"another background for a blank",              redOnBlack, std::nullopt, cyan,
       ColourDepth::trueColour,                                                                                 "\x1b[48;2;85;255;255m"               },
 // Eleven parameters would not fit the ten some terminals keep.
      {"unknown: a reset, and both in two sequences", unknown,    red,          black,
       ColourDepth::trueColour,                                                                                 "\x1b[0;38;2;170;0;0m\x1b[48;2;0;0;0m"},
      {"unknown, for a blank",                        unknown,    std::nullopt, black,
       ColourDepth::trueColour,                                                                                 "\x1b[0;48;2;0;0;0m"                  },
      {"unknown, 256 colours: one sequence",          unknown,    red,          black,
       ColourDepth::indexed256,                                                                                 "\x1b[0;38;5;124;48;5;16m"            },
      {"unknown, 16 colours",                         unknown,    red,          black, ColourDepth::indexed16,
       "\x1b[0;22;31;40m"                                                                                                                             },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selected(c.from, c.foreground, c.background, c.depth), c.bytes);
  }
}

TEST(GraphicState, NoSequenceCarriesMoreThanTenParameters) {
  for (const ColourDepth depth :
       {ColourDepth::trueColour, ColourDepth::indexed256,
        ColourDepth::indexed16}) {
    // An unknown state needs a reset and both colours. In true colour the reset and foreground
    // take 0;38;2;1;2;3, six parameters, and the background 48;2;250;251;252, five more, so a
    // single sequence would have eleven.
    const std::string bytes = selected(GraphicState(std::nullopt, std::nullopt),
                                       Rgb{1, 2, 3}, Rgb{250, 251, 252}, depth);
    // Semicolons separate parameters, so a sequence with n of them has n + 1 parameters and the
    // count starts at one.
    std::size_t parameters = 1;
    for (const char c : bytes) {
      if (c == ';') ++parameters;
      if (c == 'm') {
        EXPECT_LE(parameters, 10u) << bytes;
        // The final m ends a sequence, so the limit holds for each sequence and not for the whole
        // string.
        parameters = 1;
      }
    }
  }
}

}  // namespace
}  // namespace console
