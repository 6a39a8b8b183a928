// The terminal host on the Linux console: where keys come from once its
// keyboard is taken raw.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/terminal/terminal_host.hpp"
#include "tests/support/fake_console_keyboard.hpp"
#include "tests/support/fake_terminal.hpp"
#include "tests/support/keymaps.hpp"
#include "tests/support/pc_codes.hpp"
#include "tests/support/recorded_replies.hpp"

namespace console {
namespace {

using namespace std::chrono_literals;
using linux_console::RawKeys;
using testing::extended;
using testing::FakeConsoleKeyboard;
using testing::FakeTerminal;

std::vector<std::string> keysTaken(TerminalHost& host) {
  std::vector<std::string> keys;
  for (std::string key = host.takeKey(); !key.empty(); key = host.takeKey())
    keys.push_back(key);
  return keys;
}

Screen modeNine() {
  Screen screen;
  screen.setMode(9);
  return screen;
}

// The Linux console, with a keyboard that lets the program have it.
struct LinuxConsole {
  LinuxConsole() {
    terminal.probeAnswer = testing::replies::linuxConsole;
    terminal.keyboard = &keyboard;
  }
  FakeConsoleKeyboard keyboard;
  FakeTerminal terminal;
  TerminalHost host{terminal};
};

const std::string ctrlEndScanCodes = "\x1d\xe0\x4f\xe0\xcf\x9d";

TEST(LinuxConsoleHost, TakesTheKeyboardOnceTheProbeIsOverAndReadsScanCodes) {
  LinuxConsole console;
  // Typed while the probe was out, as bytes; then raw.
  console.terminal.script.push_front({"d", {}, std::nullopt});
  console.terminal.type(ctrlEndScanCodes);
  console.host.enter();
  EXPECT_EQ(console.terminal.scanCodesAsked, 1);
  console.host.waitForInput();
  EXPECT_EQ(keysTaken(console.host),
            (std::vector<std::string>{"d", extended(117)}));
}

TEST(LinuxConsoleHost, ElsewhereTheKeyboardIsNeverAskedFor) {
  FakeConsoleKeyboard keyboard;
  FakeTerminal terminal;
  terminal.keyboard = &keyboard;
  TerminalHost host(terminal);
  host.enter();
  EXPECT_EQ(terminal.scanCodesAsked, 0);
}

TEST(LinuxConsoleHost, AConsoleThatKeepsItsKeyboardSendsBytesAsBefore) {
  FakeTerminal terminal;
  terminal.probeAnswer = testing::replies::linuxConsole;
  terminal.type("\x1b[4~q");
  TerminalHost host(terminal);
  host.enter();
  EXPECT_EQ(terminal.scanCodesAsked, 1);
  host.waitForInput();
  EXPECT_EQ(keysTaken(host), (std::vector<std::string>{extended(79), "q"}));
}

TEST(LinuxConsoleHost, BackFromAnotherConsoleTheScreenIsDrawnWholeAtOnce) {
  LinuxConsole console;
  console.host.enter();
  console.terminal.type("\x1d\x38\x3c");  // Ctrl+Alt+F2
  const Screen screen = modeNine();
  console.host.show(screen);
  const std::string firstFrame = console.terminal.output;
  console.host.waitForInput();
  EXPECT_EQ(keysTaken(console.host), std::vector<std::string>{});
  EXPECT_EQ(console.keyboard.switches, std::vector<int>{2});
  // Away: the host looks now and then, and draws nothing new.
  console.keyboard.isShown = false;
  const auto before = console.terminal.clock;
  console.host.waitForInput();
  EXPECT_EQ(console.terminal.clock - before, RawKeys::awayCheck);
  console.terminal.output.clear();
  console.host.show(screen);
  EXPECT_EQ(console.terminal.output, "");
  // Shown again: everything, the palette included, as at first.
  console.keyboard.kernelKeymap = testing::keymaps::azerty;  // loadkeys ran
  console.keyboard.isShown = true;
  console.host.waitForInput();
  console.host.show(screen);
  EXPECT_EQ(console.terminal.output, firstFrame);
  // And keys act at once, whatever the other console's keys left held,
  // by the keymap loaded meanwhile: the key marked A.
  console.keyboard.kernelState = linux_console::KeyboardState{};
  console.terminal.type("\x10");
  console.host.waitForInput();
  EXPECT_EQ(keysTaken(console.host), std::vector<std::string>{"a"});
}

TEST(LinuxConsoleHost, AKeyboardRawNoMoreAfterARepaintSendsBytesAgain) {
  LinuxConsole console;
  console.host.enter();
  console.terminal.type("\x12\x92");  // e, as a scan code, not taken yet
  console.host.waitForInput();
  console.keyboard.kernelState.reset();
  console.terminal.resize({80, 25});
  console.terminal.type("q");
  console.host.waitForInput();
  console.host.waitForInput();
  EXPECT_EQ(keysTaken(console.host), (std::vector<std::string>{"e", "q"}));
}

}  // namespace
}  // namespace console
