// Keymap entries -> code page 437 codes. The kernel's own rules, as its
// keyboard driver applies them: Caps Lock swaps Shift for entries of type
// KT_LETTER only; a dead key waits for the next character and the accent
// table says what the two make; Compose makes the next character a dead
// key's. Then the PC's: Alt gives the code of the key's place, Ctrl the
// control code of the letter.
#include "console/terminal/linux_console/keymap.hpp"

#include <string_view>
#include <utility>

#include "console/cp437.hpp"

namespace console::linux_console {

namespace {

using namespace keys;

// The keysym types of linux/keyboard.h this reads. The kernel keeps a
// Unicode character as its code point and hands it out XORed with 0xF000,
// which makes its type one past the kernel's own.
constexpr unsigned latinType = 0;
constexpr unsigned consoleType = 5;
constexpr unsigned deadType = 4;
constexpr unsigned letterType = 11;
constexpr unsigned deadUnicodeType = 13;
constexpr unsigned firstUnicodeType = 15;  // NR_TYPES

constexpr std::uint16_t hole = 0x0200;        // K_HOLE
constexpr std::uint16_t composeKey = 0x020E;  // K_COMPOSE
constexpr std::uint16_t altGrKey = 0x0701;    // K_ALTGR
constexpr char32_t unicodeBit = 0xF000;

constexpr int rightAltKeycode = 100;
// The key beside left Shift on keyboards of 102 keys (< > on most of
// Europe's), which a US keyboard lacks.
constexpr int extraKeycode = 86;

// What the kernel makes of a dead key's value (its ret_diacr): the
// character its accent table knows the diacritic by.
constexpr std::u32string_view deadDiacritics = U"`'^~\",_U.*=cki#o!?+-)(:n;$@";

constexpr unsigned typeOf(std::uint16_t entry) {
  return entry >> 8u;
}
constexpr unsigned valueOf(std::uint16_t entry) {
  return entry & 0xFFu;
}

// What an entry means for a typing key.
struct Meaning {
  enum class Kind { nothing, character, deadKey, compose };
  Kind kind = Kind::nothing;
  char32_t character = 0;  // or the dead key's diacritic
};

Meaning meaningOf(std::uint16_t entry) {
  using Kind = Meaning::Kind;
  const unsigned type = typeOf(entry);
  const unsigned value = valueOf(entry);
  if (type >= firstUnicodeType) return {Kind::character, entry ^ unicodeBit};
  // KT_LATIN and KT_LETTER: Latin-1, in either keyboard mode.
  if (type == latinType || type == letterType) {
    return {Kind::character, value};
  }
  if (type == deadType && value < deadDiacritics.size()) {
    return {Kind::deadKey, deadDiacritics[value]};
  }
  if (type == deadUnicodeType) return {Kind::deadKey, value};
  if (entry == composeKey) return {Kind::compose};
  return {};
}

// A character as pollKey hands it: ASCII as it is, the rest through code
// page 437, and nothing for what it lacks.
PcCode codeOf(char32_t character) {
  if (character < 0x80) return static_cast<PcCode>(character);
  const auto code = unicodeToCp437(character);
  return code ? PcCode{*code} : noCode;
}

bool isTypingKey(int keycode) {
  return usCharacterAt(keycode) != 0 || keycode == extraKeycode;
}

bool isFunctionKey(int keycode) {
  const ScanKey* key = scanKeyAt(keycode);
  return key != nullptr && key->key >= Key::f1 && key->key <= Key::f12;
}

// The PC's Alt code for the key at this place on a US keyboard: the same
// place gives the same code in every layout.
PcCode altCode(int keycode) {
  const char character = usCharacterAt(keycode);
  return character == 0
             ? noCode
             : characterKeyCode(static_cast<unsigned char>(character), alt);
}

}  // namespace

Keymap::Keymap() {
  for (Table& t : tables)
    t.fill(hole);
}

bool keymapEntryUsed(unsigned t, int keycode) {
  using namespace table;
  if (keycode < 0 || keycode >= Keymap::keyCount || t >= count) return false;
  if (t == 0 && keycode == rightAltKeycode) return true;
  const bool typingTable =
      t == 0 || t == shift || t == altGr || t == (shift | altGr) || t == ctrl;
  if (typingTable && isTypingKey(keycode)) return true;
  const bool consoleTable = (t & ctrl) != 0 && (t & (alt | altGr)) != 0;
  return consoleTable && isFunctionKey(keycode);
}

KeymapTyping::KeymapTyping(Keymap keymap)
    : keymap_(std::move(keymap)),
      rightAltIsAltGr_(keymap_.tables[0][rightAltKeycode] == altGrKey) {}

int KeymapTyping::consoleOf(int keycode, unsigned held) const {
  if (keycode < 0 || keycode >= Keymap::keyCount || held >= table::count) {
    return 0;
  }
  const std::uint16_t e =
      keymap_.tables[held][static_cast<std::size_t>(keycode)];
  return typeOf(e) == consoleType ? static_cast<int>(valueOf(e)) + 1 : 0;
}

TypedKey KeymapTyping::type(int keycode, unsigned held, bool capsLock) {
  using Kind = Meaning::Kind;
  if (keycode < 0 || keycode >= Keymap::keyCount) return {};
  if ((held & table::alt) != 0) return {noCode, altCode(keycode)};
  if ((held & table::ctrl) != 0) {
    // The kernel's own keymap has Compose on Ctrl+. (a PC key of nothing).
    const auto key = static_cast<std::size_t>(keycode);
    if (keymap_.tables[table::ctrl][key] == composeKey) {
      composing_ = true;
      return {};
    }
    return {noCode, controlCode(keycode)};
  }
  const unsigned shifted = held & table::shift;
  const std::uint16_t e =
      entry(held & (table::shift | table::altGr), keycode, capsLock);
  const Meaning meaning = meaningOf(e);
  // AltGr that types nothing of its own on this key is the PC's Alt, as
  // right Alt is on a US keyboard.
  if ((held & table::altGr) != 0 && (meaning.kind == Kind::nothing ||
                                     e == entry(shifted, keycode, capsLock))) {
    return {noCode, altCode(keycode)};
  }
  switch (meaning.kind) {
    case Kind::nothing:
      return {};
    case Kind::compose:
      composing_ = true;
      return {};
    case Kind::deadKey: {
      // A second dead key combines with the first, as a character would.
      TypedKey typed;
      const char32_t diacritic = deadKey_ != 0
                                     ? combined(meaning.character, typed.accent)
                                     : meaning.character;
      deadKey_ = diacritic;
      return typed;
    }
    case Kind::character:
      break;
  }
  TypedKey typed;
  char32_t character = meaning.character;
  if (deadKey_ != 0) character = combined(character, typed.accent);
  if (std::exchange(composing_, false)) {
    deadKey_ = character;
    return typed;
  }
  typed.code = codeOf(character);
  return typed;
}

PcCode KeymapTyping::flushDeadKey() {
  composing_ = false;
  return codeOf(std::exchange(deadKey_, 0));
}

void KeymapTyping::forgetDeadKey() {
  deadKey_ = 0;
  composing_ = false;
}

// Caps Lock swaps Shift for the letters, when the swapped table has the
// key at all.
std::uint16_t KeymapTyping::entry(unsigned t, int keycode,
                                  bool capsLock) const {
  const auto key = static_cast<std::size_t>(keycode);
  const std::uint16_t e = keymap_.tables[t][key];
  if (!capsLock || typeOf(e) != letterType) return e;
  const std::uint16_t swapped = keymap_.tables[t ^ table::shift][key];
  return swapped == hole ? e : swapped;
}

// Ctrl with a key that types a printable ASCII character is the PC's Ctrl
// with that character (a letter's control code, or one of the few symbols
// that have one); with a key that types something else, the control code
// the keymap's Ctrl table gives it, if any.
PcCode KeymapTyping::controlCode(int keycode) const {
  const auto key = static_cast<std::size_t>(keycode);
  const Meaning plain = meaningOf(keymap_.tables[0][key]);
  if (plain.kind == Meaning::Kind::character && plain.character >= 0x20 &&
      plain.character < 0x7F) {
    return characterKeyCode(plain.character, ctrl);
  }
  const std::uint16_t e = keymap_.tables[table::ctrl][key];
  const unsigned value = valueOf(e);
  return typeOf(e) == latinType && value >= 1 && value < 0x20
             ? static_cast<PcCode>(value)
             : noCode;
}

// The kernel's handle_diacr: the waiting diacritic with this character
// gives what the accent table says; with a space or itself, the diacritic
// alone; with anything else, the diacritic is typed first, on its own.
char32_t KeymapTyping::combined(char32_t character, PcCode& accent) {
  const char32_t diacritic = std::exchange(deadKey_, 0);
  for (const Accent& a : keymap_.accents) {
    if (a.diacritic == diacritic && a.base == character) return a.result;
  }
  if (character == ' ' || character == diacritic) return diacritic;
  accent = codeOf(diacritic);
  return character;
}

}  // namespace console::linux_console
