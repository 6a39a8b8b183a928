/*
 * Drives a Console against a scripted host, which supplies keys and records what it is shown and
 * how often it is entered and left. The first successful setScreenMode enters the host, and until
 * then no key can be read. Drawing calls change just the console's own screen; the host is shown
 * it when a poll finds no key or a wait begins. Destroying the console leaves the host.
 */
#include "console/console.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "tests/support/pc_codes.hpp"
#include "tests/support/pictures.hpp"
#include "tests/support/script_host.hpp"

namespace console {
namespace {

using testing::extended;
using testing::rowText;
using testing::ScriptHost;

TEST(Console, OutOfRangeArgumentsAreIllegalFunctionCallsThatSayWhy) {
  struct Case {
    const char* reason;
    // The mode sets the column limit: 41 is refused in mode 7, while mode 9 takes columns up to
    // 80.
    int mode;
    std::function<void(Console&)> call;
  };
  // Cases with two bad arguments fix the order of the checks: attribute before display colour, as
  // in (16, 64), and row before column, as in (26, 81).
  const Case cases[] = {
      {"setScreenMode(1): no such mode",                      9,
       [](Console& c) { c.setScreenMode(1); }       },
      {"setScreenMode(-1): no such mode",                     9,
       [](Console& c) { c.setScreenMode(-1); }      },
      {"setForeground(16): attribute out of range",           9,
       [](Console& c) { c.setForeground(16); }      },
      {"setForeground(-1): attribute out of range",           9,
       [](Console& c) { c.setForeground(-1); }      },
      {"setPaletteEntry(16, 0): attribute out of range",      9,
       [](Console& c) { c.setPaletteEntry(16, 0); } },
      {"setPaletteEntry(16, 64): attribute out of range",     9,
       [](Console& c) { c.setPaletteEntry(16, 64); }},
      {"setPaletteEntry(0, 64): display colour out of range", 9,
       [](Console& c) { c.setPaletteEntry(0, 64); } },
      {"setPaletteEntry(0, -1): display colour out of range", 9,
       [](Console& c) { c.setPaletteEntry(0, -1); } },
      {"moveCursor(0, 1): row out of range",                  9,
       [](Console& c) { c.moveCursor(0, 1); }       },
      {"moveCursor(26, 1): row out of range",                 9,
       [](Console& c) { c.moveCursor(26, 1); }      },
      {"moveCursor(26, 81): row out of range",                9,
       [](Console& c) { c.moveCursor(26, 81); }     },
      {"moveCursor(1, 81): column out of range",              9,
       [](Console& c) { c.moveCursor(1, 81); }      },
      {"moveCursor(1, 0): column out of range",               9,
       [](Console& c) { c.moveCursor(1, 0); }       },
      {"moveCursor(1, 41): column out of range",              7,
       [](Console& c) { c.moveCursor(1, 41); }      },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // A fresh host and console for each case, so that no call sees what an earlier one left.
    ScriptHost host;
    Console console(host);
    console.setScreenMode(c.mode);
    try {
      c.call(console);
      // Reached only if the call returned without throwing.
      ADD_FAILURE() << "no IllegalFunctionCall";
    } catch (const IllegalFunctionCall& error) {
      // The message is the same for every refusal; what was wrong is told by reason() alone.
      EXPECT_STREQ(error.what(), "Illegal function call");
      EXPECT_EQ(error.reason(), c.reason);
    }
  }
}

TEST(Console, LimitsOfTheRangesAreLegal) {
  ScriptHost host;
  Console console(host);
  console.setScreenMode(9);
  EXPECT_NO_THROW(console.moveCursor(25, 80));
  EXPECT_NO_THROW(console.setForeground(0));
  EXPECT_NO_THROW(console.setForeground(15));
  EXPECT_NO_THROW(console.setPaletteEntry(15, 63));
  EXPECT_NO_THROW(console.setPaletteEntry(0, 0));
}

// A refused entry changes nothing in the console: the screen stays as it
// was, and the next mode asked for asks the host again.
TEST(Console, AHostThatRefusesToEnterLeavesEverythingUnchanged) {
  ScriptHost host({"a"});
  host.refusesToEnter = true;
  Console console(host);
  // A copy, not a reference, so that it still holds the old state after the refused call.
  const Screen before = console.screen();
  EXPECT_THROW(console.setScreenMode(7), IllegalFunctionCall);
  // The refused attempt counts too, which is why the second try below makes it 2.
  EXPECT_EQ(host.enterCount, 1);
  EXPECT_FALSE(host.entered);
  EXPECT_EQ(console.screen().mode(), before.mode());
  EXPECT_EQ(console.screen().version(), before.version());
  EXPECT_EQ(console.pollKey(), "");  // no keyboard yet: the key waits
  EXPECT_TRUE(host.shown.empty());

  host.refusesToEnter = false;
  console.setScreenMode(7);
  EXPECT_EQ(host.enterCount, 2);
  EXPECT_TRUE(host.entered);
  EXPECT_EQ(console.screen().mode(), 7);
  // The key pending since the start was not lost to the refusal or to the poll made before the
  // keyboard was there.
  EXPECT_EQ(console.pollKey(), "a");
}

TEST(Console, SelectingTheCurrentModeLeavesTheScreenUntouched) {
  ScriptHost host;
  Console console(host);
  console.setScreenMode(9);
  console.setForeground(4);
  console.printText("stays");
  // Entering the mode again would show in the count below, and a cleared screen or a reset
  // foreground in the other two checks.
  console.setScreenMode(9);
  EXPECT_EQ(rowText(console.screen(), 1), "stays");
  EXPECT_EQ(console.screen().foreground(), 4);
  EXPECT_EQ(host.enterCount, 1);
}

// A poll never waits: the key that comes during the next wait is not
// there before it, and an extended key is its two characters at once.
TEST(Console, PollWithNothingPendingReturnsAtOnceAndPgDnIsCodeZeroThenQ) {
  ScriptHost host;
  host.type(extended('Q'));
  Console console(host);
  console.setScreenMode(9);
  EXPECT_EQ(console.pollKey(), "");
  console.waitForInput();
  EXPECT_EQ(console.pollKey(), extended('Q'));
  EXPECT_EQ(console.pollKey(), "");
}

TEST(Console, ShowsTheScreenOnlyWhenNoKeyIsPending) {
  ScriptHost host({"a"});
  // Unlike "a", which is pending from the start, "b" arrives only during a wait.
  host.type("b");
  Console console(host);
  console.setScreenMode(9);
  console.printLine("hello");
  console.setPaletteEntry(15, 1);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_EQ(console.pollKey(), "a");  // a key was pending: no wait, no show
  EXPECT_TRUE(host.shown.empty());
  // Nothing is pending now, so this poll shows the screen before it returns empty. The text and
  // palette changes made earlier arrive together in one picture.
  EXPECT_EQ(console.pollKey(), "");
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(rowText(host.shown[0], 1), "hello");
  EXPECT_EQ(host.shown[0].palette()[15], 1);
  console.printText("again");
  console.waitForInput();  // shows what changed before it waits
  ASSERT_EQ(host.shown.size(), 2u);
  // Row 2, because printLine above ended row 1.
  EXPECT_EQ(rowText(host.shown[1], 2), "again");
  EXPECT_EQ(console.pollKey(), "b");
  // A key was pending at the last poll, so nothing more was shown.
  EXPECT_EQ(host.shown.size(), 2u);
}

TEST(Console, GivesTheHostBackWhenDestroyed) {
  ScriptHost host;
  {
    Console console(host);
    console.setScreenMode(9);
    EXPECT_TRUE(host.entered);
    EXPECT_EQ(host.leaveCount, 0);
  }
  EXPECT_FALSE(host.entered);
  // Exactly one leave for the one enter.
  EXPECT_EQ(host.leaveCount, 1);
}

}  // namespace
}  // namespace console
