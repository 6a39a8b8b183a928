#include "console/terminal/linux_console/keyboard_guard.hpp"

#include <utility>

#include <sys/ioctl.h>

#include "console/terminal/linux_console/console_switch.hpp"
#include "console/terminal/linux_console/keyboard_restore.hpp"
#include "console/terminal/linux_console/keymap_reader.hpp"

#if defined(__linux__)
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <linux/tiocl.h>
#endif

namespace console::linux_console {

namespace {

#if defined(__linux__)

// KDGKBLED: the lock flags in the low bits, their defaults above.
constexpr int lockBits = 0x07;
constexpr int defaultLockBits = 0x70;

// The kernel's shift state, by kind: its bits are KG_SHIFT, KG_CTRL and
// so on, each side apart where the keymap tells them apart.
unsigned modifiersOf(unsigned shiftState) {
  const auto any = [shiftState](std::initializer_list<int> bits) {
    for (int bit : bits) {
      if ((shiftState & (1u << bit)) != 0) return true;
    }
    return false;
  };
  unsigned modifiers = 0;
  if (any({KG_SHIFT, KG_SHIFTL, KG_SHIFTR})) modifiers |= keys::shift;
  if (any({KG_CTRL, KG_CTRLL, KG_CTRLR})) modifiers |= keys::ctrl;
  if (any({KG_ALT, KG_ALTGR})) modifiers |= keys::alt;
  return modifiers;
}

#endif

}  // namespace

std::unique_ptr<KeyboardGuard> KeyboardGuard::take(int inputFd, int outputFd,
                                                   const Guardian& guardian) {
  const int console = controllingConsoleOf(inputFd, outputFd);
  if (console == 0) return nullptr;
  std::unique_ptr<KeyboardGuard> guard(
      new KeyboardGuard(inputFd, console, guardian));
  if (!guard->takeRaw()) return nullptr;
  return guard;
}

KeyboardGuard::KeyboardGuard(int fd, int console, const Guardian& guardian)
    : fd_(fd), console_(console), guardian_(guardian) {}

KeyboardGuard::~KeyboardGuard() {
  giveBack();
}

void KeyboardGuard::giveBack() {
  raw_ = false;
  giveBackKeyboardAtOnce();
}

void KeyboardGuard::givenBackMeanwhile() {
  raw_ = false;
  forgetKeyboard();
}

bool KeyboardGuard::takeAgain() {
  return raw_ || takeRaw();
}

// The guardian and the handlers know what to give back before the mode is
// set, so that no moment is left unguarded.
bool KeyboardGuard::takeRaw() {
#if defined(__linux__)
  int mode = -1;
  unsigned char flags = 0;
  if (ioctl(fd_, KDGKBMODE, &mode) != 0 ||
      (mode != K_XLATE && mode != K_UNICODE) ||
      ioctl(fd_, KDGKBLED, &flags) != 0) {
    return false;
  }
  // Read while the mode is still the console's own, which shows it whole.
  takenKeymap_ = readKeymap(fd_);
  guardian_.keyboardTaken(mode, flags);
  holdKeyboard(fd_, mode, flags, guardian_.fd());
  if (!setRaw(mode)) {
    giveBackKeyboardAtOnce();
    return false;
  }
  // What was typed before is no scan code.
  tcflush(fd_, TCIFLUSH);
  mode_ = mode;
  lockFlags_ = flags;
  raw_ = true;
  return true;
#else
  return false;
#endif
}

// A stop that came just before the mode was set found the keyboard in its
// own mode, and the guardian gave back what was not taken yet: the mode
// found goes back too, since the console is the user's until the program
// is continued and takes it again.
bool KeyboardGuard::setRaw(int found) {
#if defined(__linux__)
  if (ioctl(fd_, KDSKBMODE, K_RAW) != 0) return false;
  if (guardian_.gaveBackForStopUnheard()) ioctl(fd_, KDSKBMODE, found);
  return true;
#else
  (void)found;
  return false;
#endif
}

std::optional<KeyboardState> KeyboardGuard::state() {
  if (!raw_) return std::nullopt;
  KeyboardState state;
#if defined(__linux__)
  unsigned char flags = 0;
  if (ioctl(fd_, KDGKBLED, &flags) == 0) {
    state.locks = static_cast<unsigned>(flags & lockBits);
  }
  char shiftState = TIOCL_GETSHIFTSTATE;
  if (ioctl(fd_, TIOCLINUX, &shiftState) == 0) {
    state.modifiers = modifiersOf(static_cast<unsigned char>(shiftState));
  }
#endif
  return state;
}

void KeyboardGuard::showLocks(unsigned locks) {
#if defined(__linux__)
  // Raw, the kernel keeps its lock flags as they were; set, the LEDs
  // follow them, and the flags are given back with the mode.
  const unsigned flags =
      static_cast<unsigned>(lockFlags_ & defaultLockBits) | (locks & lockBits);
  ioctl(fd_, KDSKBLED, static_cast<unsigned long>(flags));
#else
  (void)locks;
#endif
}

bool KeyboardGuard::switchTo(int console) {
  return console != console_ && switchConsole(fd_, console);
}

bool KeyboardGuard::shown() {
  return shownConsole(fd_) == console_;
}

// A raw keyboard hides the keymap's Unicode entries: they are read with
// the mode found set for the while. Setting a mode drops what the console
// has typed and the program not yet read, which the program has read just
// before it asks; a key that comes in that millisecond is lost.
std::optional<Keymap> KeyboardGuard::keymap() {
  if (takenKeymap_) return std::exchange(takenKeymap_, std::nullopt);
#if defined(__linux__)
  if (raw_ && mode_ == K_UNICODE && ioctl(fd_, KDSKBMODE, K_UNICODE) == 0) {
    std::optional<Keymap> keymap = readKeymap(fd_);
    setRaw(mode_);
    return keymap;
  }
#endif
  return readKeymap(fd_);
}

}  // namespace console::linux_console
