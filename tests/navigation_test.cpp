/*
 * Checks how a key moves the top line of a view or quits it. Table rows give applyNavigation a top
 * line and a key and compare the move that comes back, and a second test sweeps every key code
 * over the range of top lines. Both depend on the key's flag, which separates typed characters
 * from extended codes.
 */
#include "viewer/navigation.hpp"

#include <gtest/gtest.h>

namespace viewer {
namespace {

struct NavigationCase {
  const char* name;
  int topLine;
  Key key;
  int expectedTop;
  bool quits;
};

constexpr Key typed(char upperCased) {
  return {upperCased, true};
}
constexpr Key extended(int scanCode) {
  return {static_cast<char>(scanCode), false};
}

// U and D move by 17 and stop at the ends: 35 - 17 = 18 and 102 + 17 = 119, but 110 + 17 = 127 is
// held to 120.
const NavigationCase navigationCases[] = {
    {"Down on the last screenful",       120, extended(80),  120, false},
    {"Down",                             1,   extended(80),  2,   false},
    {"typed p",                          1,   typed('P'),    2,   false},
    {"Alt+F9 is p after upper-casing",   7,   extended('P'), 8,   false},
    {"Up on the first line",             1,   extended(72),  1,   false},
    {"Up",                               50,  extended(72),  49,  false},
    {"Up from 100",                      100, extended(72),  99,  false},
    {"Alt+F1 is h after upper-casing",   50,  extended('H'), 49,  false},
    {"typed h: up one, then first line", 50,  typed('H'),    1,   false},
    {"U at 10",                          10,  typed('U'),    1,   false},
    {"U at 35",                          35,  typed('U'),    18,  false},
    {"Shift+F2",                         35,  extended(85),  18,  false},
    {"Ctrl+End",                         35,  extended('U'), 18,  false},
    {"D at 102 stays 119",               102, typed('D'),    119, false},
    {"D at 119",                         119, typed('D'),    120, false},
    {"D at 110",                         110, typed('D'),    120, false},
    {"F10 pages down like D",            100, extended(68),  117, false},
    {"Ctrl+F7",                          100, extended('D'), 117, false},
    {"E",                                3,   typed('E'),    120, false},
    {"Ctrl+F8",                          3,   extended('E'), 120, false},
    {"Home changes nothing",             40,  extended(71),  40,  false},
    {"End changes nothing",              40,  extended(79),  40,  false},
    {"Page Up changes nothing",          40,  extended(73),  40,  false},
    {"any other key",                    40,  typed('X'),    40,  false},
    {"q quits",                          40,  typed('Q'),    40,  true },
    {"Page Down quits",                  40,  extended(81),  40,  true },
    {"Alt+F10 quits",                    40,  extended('Q'), 40,  true },
};

TEST(Navigation, RulesInTheirOrder) {
  for (const NavigationCase& c : navigationCases) {
    SCOPED_TRACE(c.name);
    const Move move = applyNavigation(c.topLine, c.key);
    EXPECT_EQ(move.quit, c.quits);
    // The top line of a quitting move is not compared, so expectedTop has no effect in those rows.
    if (!c.quits) {
      EXPECT_EQ(move.topLine, c.expectedTop);
    }
  }
}

TEST(Navigation, EveryKeyKeepsTheTopLineInRange) {
  for (int top = 1; top <= lastTop; ++top) {
    for (int code = 0; code < 256; ++code) {
      for (bool plain : {true, false}) {
        const Move move =
            applyNavigation(top, {static_cast<char>(code), plain});
        if (move.quit) continue;
        // ASSERT stops at the first bad move, since 512 keys for each top line could flood the
        // output.
        ASSERT_GE(move.topLine, 1) << top << " " << code;
        ASSERT_LE(move.topLine, lastTop) << top << " " << code;
      }
    }
  }
}

}  // namespace
}  // namespace viewer
