#include "console/terminal/linux_console/raw_keys.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fake_console_keyboard.hpp"
#include "tests/support/keymaps.hpp"
#include "tests/support/pc_codes.hpp"

namespace console::linux_console {
namespace {

using testing::extended;

using FakeKeyboard = testing::FakeConsoleKeyboard;

std::string takeAll(RawKeys& keys) {
  std::string all;
  for (std::string key = keys.takeKey({}); !key.empty();
       key = keys.takeKey({})) {
    all += key;
  }
  return all;
}

const std::string ctrlAltF2 = "\x1d\x38\x3c\xbc\xb8\x9d";

TEST(RawKeys, TypingKeysGoByTheKeymapReadAtTheStartAndAfterEachResync) {
  FakeKeyboard keyboard;
  keyboard.kernelKeymap = testing::keymaps::azerty;
  RawKeys keys(keyboard, {});
  // The key marked A; ^, then the key marked Q, which it does not go with.
  keys.add("\x10\x1a\x1e", {});
  EXPECT_EQ(takeAll(keys), "a^q");
  // loadkeys ran while another console was shown.
  keyboard.kernelKeymap = testing::keymaps::qwertz;
  ASSERT_TRUE(keys.resync(false));
  keys.add("\x15", {});  // the key marked Z
  EXPECT_EQ(takeAll(keys), "z");
  // A keymap that cannot be read: a US keyboard's.
  keyboard.kernelKeymap.reset();
  ASSERT_TRUE(keys.resync(true));
  keys.add("\x15", {});
  EXPECT_EQ(takeAll(keys), "y");
  EXPECT_EQ(keyboard.keymapsRead, 3);
}

TEST(RawKeys, KeysComeInOrderAndTheLocksAreShownAsTheyChange) {
  FakeKeyboard keyboard;
  RawKeys keys(keyboard, {});
  keys.add("\x10\x90\x3a\xba\x10\x45\xc5\x48",
           {});  // q, Caps, q, Num, keypad 8
  EXPECT_EQ(takeAll(keys), "qQ8");
  EXPECT_EQ(keyboard.shownLocks,
            (std::vector<unsigned>{lock::caps, lock::caps | lock::num}));
}

TEST(RawKeys, CtrlAltFnSwitchesAwayUntilThisConsoleIsShownAgain) {
  FakeKeyboard keyboard;
  RawKeys keys(keyboard, {});
  keys.add(ctrlAltF2 + "\x10", {});  // q typed before the switch took effect
  EXPECT_EQ(keyboard.switches, std::vector<int>{2});
  EXPECT_EQ(takeAll(keys), "q");
  ASSERT_EQ(keys.askAgainIn({}), RawKeys::awayCheck);
  keyboard.isShown = false;
  EXPECT_FALSE(keys.shownAgain());
  keyboard.isShown = true;
  EXPECT_TRUE(keys.shownAgain());
  EXPECT_EQ(keys.askAgainIn({}), std::nullopt);
  EXPECT_FALSE(keys.shownAgain());  // once
}

TEST(RawKeys, ASwitchTheKeyboardRefusesLeavesItHere) {
  FakeKeyboard keyboard;
  RawKeys keys(keyboard, {});
  keys.add("\x1d\x38\x3b", {});  // Ctrl+Alt+F1, to this very console
  EXPECT_EQ(keyboard.switches, std::vector<int>{1});
  EXPECT_EQ(keys.askAgainIn({}), std::nullopt);
  EXPECT_EQ(takeAll(keys), "");
}

TEST(RawKeys, AResyncTakesTheKernelsModifiersAndLocks) {
  FakeKeyboard keyboard;
  RawKeys keys(keyboard, {});
  keys.add(ctrlAltF2, {});
  // Back with Alt still held on the other console, Num Lock on there.
  keyboard.kernelState = KeyboardState{lock::num, keys::alt};
  ASSERT_TRUE(keys.resync(false));
  keys.add("\x3b\xb8\x48", {});  // F1, Alt up at last, keypad 8
  EXPECT_EQ(takeAll(keys), extended(104) + "8");
}

TEST(RawKeys, ResyncFailsOnceTheKeyboardIsRawNoMore) {
  FakeKeyboard keyboard;
  RawKeys keys(keyboard, {});
  keyboard.kernelState.reset();
  EXPECT_FALSE(keys.resync(false));
}

}  // namespace
}  // namespace console::linux_console
