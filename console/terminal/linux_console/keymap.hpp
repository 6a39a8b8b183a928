#pragma once
// The Linux console's keymap as the kernel hands it out, entry by entry
// (KDGKBENT), with its accent table (KDGKBDIACRUC); and what the typing
// keys type by it, as the code page 437 codes a PC's keyboard driver for
// that layout hands a program. Pure.

#include <array>
#include <cstdint>
#include <vector>

#include "console/pc_keyboard.hpp"

namespace console::linux_console {

// The kernel's modifier bits (KG_SHIFT, KG_ALTGR, KG_CTRL, KG_ALT), which
// number its tables: 0 is plain, 1 Shift, 2 AltGr, 4 Ctrl, 12 Ctrl+Alt.
namespace table {
inline constexpr unsigned shift = 1;
inline constexpr unsigned altGr = 2;
inline constexpr unsigned ctrl = 4;
inline constexpr unsigned alt = 8;
inline constexpr unsigned count = 16;  // every combination of the four
}  // namespace table

// A dead key's diacritic and the character after it make the result.
struct Accent {
  char32_t diacritic;
  char32_t base;
  char32_t result;
};

struct Keymap {
  // The keycodes kept: every PC key's is below. For the keys of set 1
  // without an E0 prefix the keycode is the scan code.
  static constexpr int keyCount = 128;
  using Table = std::array<std::uint16_t, keyCount>;

  Keymap();  // every entry a hole

  // The entries as KDGKBENT gives them: the type in the high byte and the
  // value in the low (K_HOLE where nothing is bound); a Unicode character
  // as 0xF000 plus its code point.
  std::array<Table, table::count> tables;
  std::vector<Accent> accents;
};

// Whether the console's keys ever look at this entry: the typing keys in
// the tables of Shift, AltGr and Ctrl, the function keys with Ctrl and
// Alt, and what right Alt is. Only those need to be read.
bool keymapEntryUsed(unsigned table, int keycode);

// What a typing key's make code gives: its code, and before it the accent
// of a dead key that combined with nothing.
struct TypedKey {
  keys::PcCode accent = keys::noCode;
  keys::PcCode code = keys::noCode;
  friend bool operator==(const TypedKey&, const TypedKey&) = default;
};

// The typing keys by the console's keymap. It keeps what a dead key or
// Compose left waiting for the next character.
class KeymapTyping {
 public:
  explicit KeymapTyping(Keymap keymap);

  // Right Alt is AltGr in this layout, rather than a second Alt.
  bool rightAltIsAltGr() const { return rightAltIsAltGr_; }

  // The console (1-63) that this key switches to with these modifiers
  // (the kernel's bits) held, by its Console_n entry; 0 for none.
  int consoleOf(int keycode, unsigned held) const;

  // What the typing key at this keycode gives with these modifiers (the
  // kernel's bits) held: Alt the PC's Alt code for the key's place, as a
  // US keyboard has it; Ctrl the control code of the letter it types;
  // otherwise the character the layout types, Caps Lock shifting the
  // letters, through the dead keys. A character that code page 437 lacks
  // gives no code.
  TypedKey type(int keycode, unsigned held, bool capsLock);
  // Enter: what a dead key left waiting is typed before it.
  keys::PcCode flushDeadKey();
  // Nothing is left waiting (the keyboard was elsewhere).
  void forgetDeadKey();

 private:
  std::uint16_t entry(unsigned table, int keycode, bool capsLock) const;
  keys::PcCode controlCode(int keycode) const;
  char32_t combined(char32_t character, keys::PcCode& accent);

  Keymap keymap_;
  bool rightAltIsAltGr_;
  char32_t deadKey_ = 0;    // a diacritic waiting for its base
  bool composing_ = false;  // Compose: the next character is a diacritic
};

}  // namespace console::linux_console
