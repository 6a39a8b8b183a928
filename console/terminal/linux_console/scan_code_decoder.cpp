// Set-1 scan codes -> PC key codes, by the PC keyboard's own tables: the
// named keys by scan code, the keypad by Num Lock and Shift, the typing
// keys by what the console's keymap types (or a US keyboard, without one).
#include "console/terminal/linux_console/scan_code_decoder.hpp"

#include <algorithm>
#include <utility>

namespace console::linux_console {

namespace {

using namespace keys;

constexpr std::uint8_t extendedPrefix = 0xE0;
constexpr std::uint8_t pausePrefix = 0xE1;  // E1 1D 45, then E1 9D C5
constexpr int pauseLength = 2;
constexpr std::uint8_t breakBit = 0x80;

constexpr int leftShiftKey = 0x2A;
constexpr int rightShiftKey = 0x36;
constexpr int ctrlKey = 0x1D;  // the right one after E0
constexpr int altKey = 0x38;   // the right one after E0
constexpr int capsLockKey = 0x3A;
constexpr int numLockKey = 0x45;
constexpr int scrollLockKey = 0x46;   // Ctrl+Break after E0
constexpr int keypadSlashKey = 0x35;  // after E0; / without it
constexpr int enterKey = 0x1C;        // keypad Enter after E0

// The console each function key switches to with Ctrl+Alt.
constexpr std::pair<int, int> consoleKeys[] = {
    {59, 1 },
    {60, 2 },
    {61, 3 },
    {62, 4 },
    {63, 5 },
    {64, 6 },
    {65, 7 },
    {66, 8 },
    {67, 9 },
    {68, 10},
    {87, 11},
    {88, 12},
};

unsigned lockOf(int scanCode) {
  switch (scanCode) {
    case capsLockKey:
      return lock::caps;
    case numLockKey:
      return lock::num;
    case scrollLockKey:
      return lock::scroll;
    default:
      return 0;
  }
}

int usConsoleOf(int scanCode) {
  for (const auto& [key, console] : consoleKeys) {
    if (key == scanCode) return console;
  }
  return 0;
}

bool isLetter(char c) {
  return c >= 'a' && c <= 'z';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Keyboards that know Num Lock wrap the grey keys in these, so that a PC
// that knows only the keypad sees them unshifted.
bool isFakeShift(int scanCode, bool extended) {
  return extended && (scanCode == leftShiftKey || scanCode == rightShiftKey);
}

}  // namespace

void ScanCodeDecoder::resync(KeyboardState state) {
  shift_ = {false, false, (state.modifiers & shift) != 0};
  ctrl_ = {false, false, (state.modifiers & ctrl) != 0};
  alt_ = {false, false, (state.modifiers & alt) != 0};
  locks_ = state.locks & (lock::scroll | lock::num | lock::caps);
  locksHeld_ = 0;
  extended_ = false;
  pauseBytes_ = 0;
  composed_ = -1;
  if (keymap_) keymap_->forgetDeadKey();
}

void ScanCodeDecoder::setKeymap(std::optional<Keymap> keymap) {
  keymap_.reset();
  if (keymap) keymap_.emplace(std::move(*keymap));
}

ScanCodeResult ScanCodeDecoder::take(std::uint8_t byte) {
  if (pauseBytes_ > 0) {
    --pauseBytes_;
    return {};
  }
  if (byte == pausePrefix) {
    // Pause gives a PC program nothing, and no key it holds is released.
    pauseBytes_ = pauseLength;
    extended_ = false;
    return {};
  }
  if (byte == extendedPrefix) {
    extended_ = true;
    return {};
  }
  const bool extended = std::exchange(extended_, false);
  const int scanCode = byte & ~breakBit;
  if ((byte & breakBit) == 0) return make(scanCode, extended);
  const bool altWasDown = alt_.down();
  if (!release(scanCode, extended) || !altWasDown || alt_.down()) return {};
  // Alt released after keypad digits: the code they spelled, as typed.
  const int composed = std::exchange(composed_, -1);
  return {composed > 0 ? composed : noCode};
}

ScanCodeResult ScanCodeDecoder::make(int scanCode, bool extended) {
  if (isFakeShift(scanCode, extended)) return {};
  if (scanCode == leftShiftKey || scanCode == rightShiftKey) {
    (scanCode == leftShiftKey ? shift_.left : shift_.right) = true;
    return {};
  }
  if (scanCode == ctrlKey) {
    (extended ? ctrl_.right : ctrl_.left) = true;
    return {};
  }
  if (scanCode == altKey) {
    if (!alt_.down()) composed_ = -1;
    (extended ? alt_.right : alt_.left) = true;
    return {};
  }
  if (const unsigned bit = extended ? 0 : lockOf(scanCode); bit != 0) {
    if ((locksHeld_ & bit) != 0) return {};  // held: repeats, no toggle
    locksHeld_ |= bit;
    locks_ ^= bit;
    return {noCode, 0, true};
  }
  const unsigned held = modifiers();
  if (!extended && (held & (ctrl | alt)) == (ctrl | alt)) {
    // The console's own way between consoles, as a desktop has it.
    if (const int console = consoleOf(scanCode)) return {noCode, console};
  }
  if (const char digit = extended ? '\0' : keypadCharacterAt(scanCode);
      isDigit(digit) && held == alt) {
    composed_ = (std::max(composed_, 0) * 10 + (digit - '0')) % 256;
    return {};
  }
  if (keymap_ && !extended) {
    if (scanKeyAt(scanCode) == nullptr && keypadCharacterAt(scanCode) == 0) {
      return typed(scanCode);
    }
    // Enter types what a dead key left waiting, then itself.
    if (scanCode == enterKey) {
      return {keyCode(scanCode, false), 0, false, keymap_->flushDeadKey()};
    }
  }
  return {keyCode(scanCode, extended)};
}

// Where Ctrl+Alt with this key goes: the keymap's Console_n entry for the
// modifiers as the kernel counts them, or F1 to F12 without a keymap.
int ScanCodeDecoder::consoleOf(int scanCode) const {
  if (!keymap_) return usConsoleOf(scanCode);
  return keymap_->consoleOf(scanCode, keymapModifiers());
}

ScanCodeResult ScanCodeDecoder::typed(int scanCode) {
  const TypedKey key =
      keymap_->type(scanCode, keymapModifiers(), (locks_ & lock::caps) != 0);
  return {key.code, 0, false, key.accent};
}

// True when the byte released a modifier.
bool ScanCodeDecoder::release(int scanCode, bool extended) {
  if (isFakeShift(scanCode, extended)) return false;
  // A modifier known down without a side goes up with either key.
  if (scanCode == leftShiftKey || scanCode == rightShiftKey) {
    (scanCode == leftShiftKey ? shift_.left : shift_.right) = false;
    shift_.unsided = false;
    return true;
  }
  if (scanCode == ctrlKey) {
    (extended ? ctrl_.right : ctrl_.left) = false;
    ctrl_.unsided = false;
    return true;
  }
  if (scanCode == altKey) {
    (extended ? alt_.right : alt_.left) = false;
    alt_.unsided = false;
    return true;
  }
  if (!extended) locksHeld_ &= ~lockOf(scanCode);
  return false;
}

unsigned ScanCodeDecoder::modifiers() const {
  return (shift_.down() ? shift : 0u) | (ctrl_.down() ? ctrl : 0u) |
         (alt_.down() ? alt : 0u);
}

// The modifiers in the kernel's bits, by the keymap: right Alt is AltGr
// where the layout makes it so.
unsigned ScanCodeDecoder::keymapModifiers() const {
  const bool altGr = alt_.right && keymap_->rightAltIsAltGr();
  const bool otherAlt = alt_.left || alt_.unsided || (alt_.right && !altGr);
  return (shift_.down() ? table::shift : 0u) |
         (ctrl_.down() ? table::ctrl : 0u) | (otherAlt ? table::alt : 0u) |
         (altGr ? table::altGr : 0u);
}

keys::PcCode ScanCodeDecoder::keyCode(int scanCode, bool extended) const {
  const unsigned held = modifiers();
  const ScanKey* named = scanKeyAt(scanCode);
  if (extended) {
    // The grey keys, keypad Enter and /, and PrtSc: Shift leaves them alone.
    if (scanCode == keypadSlashKey) {
      return (held & (ctrl | alt)) != 0 ? noCode : PcCode{'/'};
    }
    if (named && (named->onKeypad || named->key == Key::enter)) {
      return namedKeyCode(named->key, held);
    }
    return noCode;
  }
  if ((named && named->onKeypad) || keypadCharacterAt(scanCode) != 0) {
    return keypadCode(named, scanCode);
  }
  if (named) return namedKeyCode(named->key, held);
  const char character = usCharacterAt(scanCode);
  if (character == 0) return noCode;
  // Caps Lock is Shift for the letters alone.
  const bool capsLock = (locks_ & lock::caps) != 0;
  return characterKeyCode(
      static_cast<unsigned char>(character),
      capsLock && isLetter(character) ? held ^ shift : held);
}

// The keypad types its digit when Num Lock or Shift (not both) says so, and
// its signs always; Ctrl gives the cursor keys' Ctrl codes whatever Num
// Lock says; Alt only spells a code with the digits.
keys::PcCode ScanCodeDecoder::keypadCode(const ScanKey* named,
                                         int scanCode) const {
  const unsigned held = modifiers();
  const bool typesSign = named == nullptr || named->key == Key::printScreen;
  if ((held & alt) != 0) return noCode;
  if ((held & ctrl) != 0) {
    return typesSign ? noCode : namedKeyCode(named->key, ctrl);
  }
  const bool digits = ((locks_ & lock::num) != 0) != ((held & shift) != 0);
  if (digits || typesSign) return keypadCharacterAt(scanCode);
  return namedKeyCode(named->key, 0);
}

}  // namespace console::linux_console
