/*
 * Drives runViewer with scripted keys on an in-memory host and judges it by the screen left
 * behind, the frames shown and whether it returned. ViewerRun queues the keys, runs the viewer to
 * its end in the constructor and keeps the host and console to be inspected afterwards. Its
 * topLine works out the scroll position from the indicator and checks the window's rows against
 * the document. A run without a quit key ends in KeysEnded, which is an expected end and no
 * failure.
 */
#include "viewer/viewer_main.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/golden.hpp"
#include "tests/support/pc_codes.hpp"
#include "tests/support/pictures.hpp"
#include "tests/support/script_host.hpp"
#include "viewer/document_lines.hpp"

namespace viewer {
namespace {

using console::testing::extended;
using console::testing::golden;
using console::testing::KeysEnded;
using console::testing::rowText;
using console::testing::screenAttributes;
using console::testing::screenText;
using console::testing::ScriptHost;

// The PC key codes of a few keys.
const std::string down = extended(80);
const std::string up = extended(72);
// Page Down quits the viewer; D, F10 and Ctrl+F7 are the keys that page down.
const std::string pageDown = extended(81);
const std::string pageUp = extended(73);
const std::string home = extended(71);
const std::string end = extended(79);
const std::string f10 = extended(68);
const std::string shiftF2 = extended(85);
const std::string ctrlEnd = extended(117);
const std::string ctrlF7 = extended(100);
const std::string ctrlF8 = extended(101);
const std::string altF1 = extended(104);
const std::string altF9 = extended(112);
const std::string altF10 = extended(113);
const std::string altQ = extended(16);

// The viewer on an in-memory host, each key arriving in a wait after the
// one before, until the keys run out (or a key quits).
class ViewerRun {
 public:
  explicit ViewerRun(const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
      host.type(key);
    try {
      runViewer(console);
      // Reached only when runViewer returns by itself. KeysEnded jumps past it, so quit stays
      // false when the keys merely ran out.
      quit = true;
    } catch (const KeysEnded&) {
    }
  }

  const console::Screen& screen() const { return console.screen(); }

  // The top line the window shows, read off the screen and checked against
  // the indicator.
  int topLine() const {
    DocumentLines document;
    document.loadDocument();
    const std::string indicator = rowText(screen(), 23).substr(62);
    for (int top = 1; top <= lastTop; ++top) {
      // The row's text comes without trailing blanks while statusText pads its own, so only the
      // indicator's length is compared: " 1 - 18" against the start of " 1 - 18      ".
      if (statusText(top).substr(0, indicator.size()) != indicator) continue;
      for (int j = 0; j < windowRows; ++j) {
        const std::string row = rowText(screen(), 3 + j);
        // The frame character takes three bytes in UTF-8, hence the 3 to step past it. Two blanks
        // and the document line follow, counted in bytes.
        EXPECT_EQ(row.substr(row.find("║") + 3, lineWidth + 2),
                  "  " + document.lineAt(top + j))
            << "window row " << j + 1;
      }
      return top;
    }
    // The 0 returned next is no valid top line, so the caller's own check fails as well.
    ADD_FAILURE() << "no top line has this indicator: " << indicator;
    return 0;
  }

  // Members are initialised in this order, so the host must stay ahead of the console built on it.
  ScriptHost host;
  console::Console console{host};
  bool quit = false;
};

TEST(ViewerMain, StartScreenCellByCell) {
  ViewerRun run({});
  EXPECT_FALSE(run.quit);
  EXPECT_EQ(screenText(run.screen()),
            golden("start.txt", screenText(run.screen())));
  EXPECT_EQ(screenAttributes(run.screen()),
            golden("start.attr", screenAttributes(run.screen())));
  EXPECT_EQ(run.screen().palette()[13], 12);  // the brackets' crimson
  EXPECT_EQ(run.screen().mode(), 9);
  EXPECT_EQ(rowText(run.screen(), 23).substr(62), " 1 - 18");
  EXPECT_EQ(run.topLine(), 1);
}

TEST(ViewerMain, StatusTextAndNumberText) {
  // The first place is for the sign, blank or minus, which is why the indicator starts with a
  // blank.
  EXPECT_EQ(numberText(1), " 1");
  EXPECT_EQ(numberText(120), " 120");
  EXPECT_EQ(numberText(-5), "-5");
  EXPECT_EQ(statusText(1), " 1 - 18      ");
  EXPECT_EQ(statusText(120), " 120 - 137      ");
}

struct KeyScript {
  const char* name;
  std::vector<std::string> keys;
  int expectedTop;
};

TEST(ViewerMain, KeysThroughTheWholeProgram) {
  const std::string d = "d";
  // A page is 17 lines, so D goes 1, 18, 35, 52, and two Ups from there give the 50 some names
  // mention. Moves stop at 1 and 120: U at 10 gives 1, and D from 119 gives 120. The ignored keys
  // are tried together with Down, so that the expected 2 also shows the viewer still takes keys.
  const KeyScript scripts[] = {
      {"Down",                          {down},                                     2  },
      {"typed p",                       {"p"},                                      2  },
      {"Alt+F9",                        {altF9},                                    2  },
      {"Up at the first line",          {up},                                       1  },
      {"Up at 50",                      {d, d, d, up, up, up},                      49 },
      {"Alt+F1 at 50",                  {d, d, d, up, up, altF1},                   49 },
      {"typed h at 50",                 {d, d, d, up, up, "h"},                     1  },
      {"typed H at 50",                 {d, d, d, up, up, "H"},                     1  },
      {"E",                             {"e"},                                      120},
      {"Ctrl+F8",                       {ctrlF8},                                   120},
      {"Down after E",                  {"E", down},                                120},
      {"U at 10",                       {"d", up, up, up, up, up, up, up, up, "u"}, 1  },
      {"U at 35",                       {d, d, "u"},                                18 },
      {"Shift+F2 at 35",                {d, d, shiftF2},                            18 },
      {"Ctrl+End at 35",                {d, d, ctrlEnd},                            18 },
      {"D from 102 stays at 119",       {"e", "u", up, d},                          119},
      {"D again",                       {"e", "u", up, d, d},                       120},
      {"F10 pages down",                {f10},                                      18 },
      {"Ctrl+F7 pages down",            {ctrlF7},                                   18 },
      {"Home, End, Page Up do nothing", {down, home, end, pageUp},                  2  },
      {"Alt+Q does not quit",           {altQ, down},                               2  },
  };
  for (const KeyScript& script : scripts) {
    SCOPED_TRACE(script.name);
    ViewerRun run(script.keys);
    EXPECT_FALSE(run.quit);
    EXPECT_EQ(run.topLine(), script.expectedTop);
  }
}

TEST(ViewerMain, ShrinkingIndicatorLeavesNothingBehind) {
  // 100 -> 99: the indicator is one character shorter.
  ViewerRun run({"e", "u", up, up});
  EXPECT_EQ(run.topLine(), 101);
  // E, U and four Ups go 120, 103, 99. Without blanks drawn after it, " 99 - 116" over " 100 -
  // 117" would leave the old 7 at its end.
  ViewerRun shorter({"e", "u", up, up, up, up});
  EXPECT_EQ(shorter.topLine(), 99);
  EXPECT_EQ(rowText(shorter.screen(), 23).substr(62), " 99 - 116");
}

TEST(ViewerMain, QuitKeysSelectModeZeroAndDrawNothingAfter) {
  const std::vector<std::string> quitKeys = {"q", "Q", pageDown, altF10};
  for (const std::string& key : quitKeys) {
    SCOPED_TRACE(key);
    ViewerRun run({down, key});
    EXPECT_TRUE(run.quit);
    EXPECT_EQ(run.screen().mode(), 0);
    // Each of the 25 rows is empty: the console's screen was cleared, though the host was never
    // shown that.
    EXPECT_EQ(screenText(run.screen()), std::string(25, '\n'));
    // One frame at start, one after Down; none after the quit key.
    EXPECT_EQ(run.host.shown.size(), 2u);
  }
}

TEST(ViewerMain, ABurstOfKeysIsDrawnOnce) {
  // Keys given to the constructor are all there at once, unlike those ViewerRun types. Three Downs
  // and a D go from 1 to 4 to 21, and the start screen gets no frame of its own.
  ScriptHost host({down, down, down, "d"});
  console::Console console(host);
  EXPECT_THROW(runViewer(console), KeysEnded);
  EXPECT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(rowText(console.screen(), 23).substr(62), " 21 - 38");
}

}  // namespace
}  // namespace viewer
