/*
 * Tests WindowsHost against a console in memory, with keys and resizes going in from a script and
 * the written frames coming out. Output is judged by replaying the frames on a ReplayTerminal and
 * comparing pictures, so the exact bytes are free to change. The counts of reads, enters and
 * leaves pin down when the host may touch the console. A test has to call enter first, because
 * outside a session the host neither reads nor draws.
 */
#include "console/windows/windows_host.hpp"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/output/picture.hpp"
#include "tests/support/replay_terminal.hpp"

namespace console {
namespace {

using testing::ReplayTerminal;

// A console in memory: scripted input, captured frames, a window size that
// can change. Reading with nothing scripted returns nothing.
class FakeConsole final : public ConsolePort {
 public:
  void enter() override {
    // Thrown before the count, so a failed enter is not counted as a session.
    if (!isConsole) throw IllegalFunctionCall("no console");
    ++enterCount;
  }
  void leave() override { ++leaveCount; }
  TerminalSize size() override { return windowSize; }
  // Each write is kept as one frame, so the frame counts below also require the host to send a
  // frame in a single write.
  void write(std::string_view bytes) override { frames.emplace_back(bytes); }
  // The call is noted even when the script is empty, and a waiting read returns at once too, so no
  // test can hang here.
  ConsoleInput read(bool wait) override {
    reads.push_back(wait);
    if (script.empty()) return {};
    ConsoleInput input = std::move(script.front());
    script.pop_front();
    return input;
  }

  bool isConsole = true;
  TerminalSize windowSize{80, 25};
  std::deque<ConsoleInput> script;
  int enterCount = 0;
  int leaveCount = 0;
  std::vector<std::string> frames;
  std::vector<bool> reads;  // the `wait` of each read
};

// A repeatCount above 1 stands for a key held down: one record that must yield that many keys.
ConsoleKeyRecord press(std::uint16_t scanCode, char16_t character,
                       std::uint16_t repeatCount = 1) {
  return {
      {true, scanCode, character, 0},
      repeatCount
  };
}
ConsoleKeyRecord release(std::uint16_t scanCode, char16_t character) {
  return {
      {false, scanCode, character, 0},
      1
  };
}
// 'P' is 80, the scan code of Down, after the zero byte that marks a key without a character.
const std::string down{'\0', 'P'};

Screen textScreen() {
  Screen screen;
  screen.setMode(9);
  screen.setForeground(14);
  screen.moveCursor({12, 30});
  screen.printText("shown in a console window");
  return screen;
}

// What the frames written so far make a console of this size show.
Picture shownAfter(const FakeConsole& console, int width, int height) {
  ReplayTerminal terminal(width, height);
  for (const std::string& frame : console.frames)
    terminal.frame(frame);
  return terminal.picture();
}

TEST(WindowsHost, FramesShowTheScreenAndNothingWhenItIsUnchanged) {
  FakeConsole console;
  WindowsHost host(console);
  host.enter();
  const Screen screen = textScreen();
  host.show(screen);
  ASSERT_EQ(console.frames.size(), 1u);
  EXPECT_EQ(shownAfter(console, 80, 25), pictureOf(screen, 80, 25));
  host.show(screen);
  EXPECT_EQ(console.frames.size(), 1u) << "an unchanged screen was drawn again";
}

TEST(WindowsHost, AResizeEventOrANewWindowSizeRepaintsEverything) {
  struct Case {
    const char* name;
    bool event;
    TerminalSize after;
  };
  const Case cases[] = {
      {"resize event, size as before",    true,  {80, 25} },
      {"resize event, new size",          true,  {100, 30}},
      {"new size without a resize event", false, {100, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsole console;
    WindowsHost host(console);
    host.enter();
    const Screen screen = textScreen();
    host.show(screen);
    console.windowSize = c.after;
    // An input with no keys and its resize flag set. In the last case nothing is scripted, so the
    // host can learn of the change only by asking for the size.
    if (c.event) console.script.push_back({{}, true});
    EXPECT_EQ(host.takeKey(), "");
    console.frames.clear();
    host.show(screen);
    // The last frame alone must draw it all: a window that was resized
    // holds nothing the host may count on.
    ASSERT_EQ(console.frames.size(), 1u);
    EXPECT_EQ(shownAfter(console, c.after.columns, c.after.rows),
              pictureOf(screen, c.after.columns, c.after.rows));
  }
}

TEST(WindowsHost, TooSmallAWindowShowsTheRequestForMoreRoom) {
  FakeConsole console;
  WindowsHost host(console);
  host.enter();
  console.windowSize = {60, 20};
  console.script.push_back({{}, true});
  // Called for its read, which brings in the resize; there is no key to get.
  host.takeKey();
  host.show(textScreen());
  EXPECT_EQ(shownAfter(console, 60, 20), tooSmallNotice(60, 20));
}

TEST(WindowsHost, KeysComeOneAtATimeWithTheirRepeatsAndReleasesDropped) {
  FakeConsole console;
  WindowsHost host(console);
  host.enter();
  // Scan code 42 is a Shift key, which gives no key by itself. The Down record counts three times
  // and both releases give nothing, which leaves four keys.
  console.script.push_back({
      {press(42, 0), press(80, 0, 3), release(80, 0), press(16, u'q'),
       release(16, u'q')},
      false
  });
  std::vector<std::string> keys;
  // Five calls make two reads: the first fetches the whole batch, the next three use up what is
  // left of it, and the fifth reads again, finds nothing and ends the loop.
  for (std::string key = host.takeKey(); !key.empty(); key = host.takeKey()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{down, down, down, "q"}));
  // The console is read again only once the keys taken are used up.
  EXPECT_EQ(console.reads, (std::vector<bool>{false, false}));
}

TEST(WindowsHost, WaitingBlocksOnlyWhenNoKeyIsWaiting) {
  FakeConsole console;
  WindowsHost host(console);
  host.enter();
  console.script.push_back({
      {press(16, u'q'), press(32, u'd')},
      false
  });
  // This one blocking read takes in both keys, so the takeKey calls after it need no read of their
  // own.
  host.waitForInput();
  EXPECT_EQ(console.reads, (std::vector<bool>{true}));
  EXPECT_EQ(host.takeKey(), "q");
  host.waitForInput();  // d is still waiting
  EXPECT_EQ(console.reads, (std::vector<bool>{true}));
  EXPECT_EQ(host.takeKey(), "d");
}

TEST(WindowsHost, GivesTheConsoleBackOnceAndDoesNothingOutsideASession) {
  FakeConsole console;
  WindowsHost host(console);
  host.leave();
  host.show(textScreen());
  EXPECT_EQ(host.takeKey(), "");
  EXPECT_EQ(console.leaveCount, 0);
  EXPECT_TRUE(console.frames.empty());
  EXPECT_TRUE(console.reads.empty());

  // The second leave finds the session already closed and must not reach the console.
  host.enter();
  host.leave();
  host.leave();
  EXPECT_EQ(console.enterCount, 1);
  EXPECT_EQ(console.leaveCount, 1);
}

TEST(WindowsHost, NoConsoleIsAnIllegalFunctionCall) {
  FakeConsole console;
  console.isConsole = false;
  WindowsHost host(console);
  EXPECT_THROW(host.enter(), IllegalFunctionCall);
  // The failed enter opened no session, so there is nothing to give back.
  host.leave();
  EXPECT_EQ(console.leaveCount, 0);
}

}  // namespace
}  // namespace console
