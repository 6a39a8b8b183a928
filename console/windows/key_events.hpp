#pragma once
// Key events of the Windows console -> the key codes of a PC keyboard.
// Pure and built on every platform, so that its table is tested with the
// other unit tests.

#include <cstdint>
#include <string>

namespace console {

// dwControlKeyState: which modifiers were down when the key event came.
namespace controlKey {
inline constexpr std::uint32_t rightAlt = 0x0001;
inline constexpr std::uint32_t leftAlt = 0x0002;
inline constexpr std::uint32_t rightCtrl = 0x0004;
inline constexpr std::uint32_t leftCtrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
inline constexpr std::uint32_t numLock = 0x0020;
inline constexpr std::uint32_t enhancedKey = 0x0100;  // the grey keys
}  // namespace controlKey

// What decides the key in a console KEY_EVENT_RECORD.
struct ConsoleKeyEvent {
  bool keyDown = true;         // bKeyDown
  std::uint16_t scanCode = 0;  // wVirtualScanCode: the PC's own
  char16_t character = 0;      // uChar.UnicodeChar: what the key typed
  std::uint32_t controlKeyState = 0;
};

// What pollKey returns for one such event: one character (code page 437)
// for a typed key, code 0 and the scan code for an extended key, or
// nothing: for a key release, a modifier pressed alone, a character
// outside code page 437 or an extended code a PC program is never handed.
std::string pcKeyOf(const ConsoleKeyEvent& event);

}  // namespace console
