/*
 * Checks that showsScreen and tooSmallReason agree on a table of terminal sizes, the screen being
 * shown just where the reason is empty.
 */
#include "console/output/terminal_size.hpp"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(TerminalSize, TheScreenNeeds80By24AndASizeThatCanBeBelieved) {
  struct Case {
    TerminalSize size;
    const char* reason;  // empty where the screen is shown
  };
  // Both limits are inclusive and each side counts alone: 80x24 and 1024x512 pass, 79x24 fails on
  // its columns and 100x513 on its rows. A zero side gets the lower limit's message.
  const Case cases[] = {
      {{80, 24},       ""                                                         },
      {{80, 23},       "the terminal is 80x23 and at least 80x24 is needed"       },
      {{79, 24},       "the terminal is 79x24 and at least 80x24 is needed"       },
      {{0, 25},        "the terminal is 0x25 and at least 80x24 is needed"        },
      {{80, 0},        "the terminal is 80x0 and at least 80x24 is needed"        },
      {{1024, 512},    ""                                                         },
      {{1025, 30},     "the terminal is 1025x30 and at most 1024x512 can be shown"},
      {{100, 513},     "the terminal is 100x513 and at most 1024x512 can be shown"},
      {{65535, 65535},
       "the terminal is 65535x65535 and at most 1024x512 can be shown"            },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sizeText(c.size));
    // The reason must not be null, since a std::string is built from it.
    EXPECT_EQ(showsScreen(c.size), std::string(c.reason).empty());
    EXPECT_EQ(tooSmallReason("the terminal", c.size.columns, c.size.rows),
              c.reason);
  }
}

}  // namespace
}  // namespace console
