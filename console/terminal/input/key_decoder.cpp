// Bytes from the terminal -> PC key codes. The shape of each item (a byte,
// a UTF-8 character, CSI, SS3, an ESC prefix, a string) is parsed
// generically; which key it names, and what a PC makes of that key with its
// modifiers, comes from the tables in key_tables.hpp.
#include "console/terminal/input/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "console/cp437.hpp"
#include "console/terminal/input/key_tables.hpp"

namespace console {
namespace {

using namespace keys;

// The longest item the decoder waits for. Anything unfinished at this
// length is dropped, so the console's pending bytes stay bounded even when
// a reply or a broken sequence never ends.
constexpr std::size_t maxItem = 256;

constexpr KeyEvent withModifiers(KeyEvent event, unsigned modifiers) {
  if (event.shiftOnly && (modifiers & ~unsigned{shift}) != 0) return {};
  event.modifiers |= modifiers;
  return event;
}

PcCode pcCode(const KeyEvent& event) {
  if (event.key == Key::character) {
    return characterKeyCode(event.character, event.modifiers);
  }
  return namedKeyCode(event.key, event.modifiers);
}

template <typename Table, typename Value>
KeyEvent lookUp(const Table& table, Value value) {
  for (const auto& [key, event] : table) {
    if (key == value) return event;
  }
  return {};
}

// ----------------------------------------------------------------- shapes

// One item at the front of the pending bytes. An incomplete item carries
// what it is if nothing more arrives (`used` and `event`).
struct Item {
  bool complete = true;
  std::size_t used = 0;
  KeyEvent event;  // Key::none: not a key
};
Item done(std::size_t used, KeyEvent event = {}) {
  return {true, used, event};
}
Item waiting(std::string_view bytes, KeyEvent fallback = {}) {
  return {false, bytes.size(), fallback};
}
Item withAlt(Item item) {
  return {item.complete, item.used + 1, withModifiers(item.event, alt)};
}

unsigned char byteAt(std::string_view bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}
bool inRange(unsigned char b, int low, int high) {
  return b >= low && b <= high;
}

// Numeric parameters: each field's value and first `:` sub-parameter
// (kitty's event type), -1 where empty.
struct Parameters {
  std::array<int, 4> value{-1, -1, -1, -1};
  std::array<int, 4> sub{-1, -1, -1, -1};
  std::size_t count = 0;
  bool valid = true;

  unsigned modifiers(std::size_t i) const {  // xterm's 1 + bits
    return i < count && value[i] > 1 ? unsigned(value[i] - 1) & 7u : 0u;
  }
  bool release(std::size_t i) const { return i < count && sub[i] == 3; }
};

Parameters parseParameters(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  int colons = 0;
  for (char c : text) {
    if (c == ';') {
      if (++p.count > p.value.size()) {
        p.valid = false;
        return p;
      }
      colons = 0;
    } else if (c == ':') {
      ++colons;
    } else if (c >= '0' && c <= '9' && colons <= 1) {
      int& field = colons == 0 ? p.value[p.count - 1] : p.sub[p.count - 1];
      field = field < 0 ? c - '0' : std::min(field * 10 + (c - '0'), 9999999);
    } else if (c < '0' || c > '9') {
      p.valid = false;  // a private marker in the middle
    }
  }
  return p;
}

// `CSI X`, `CSI m X` and `CSI 1;m X` (xterm's older and current forms),
// and the same after SS3.
KeyEvent letterKey(char final, bool afterSs3, const Parameters& p) {
  const bool leadingOne = p.count < 2 || p.value[0] <= 1;
  if (p.count > 2 || !leadingOne || p.release(p.count - 1)) return {};
  for (const LetterKey& row : letterKeys) {
    if (row.final != final) continue;
    const KeyEvent event = afterSs3 ? row.afterSs3 : row.afterCsi;
    return withModifiers(event, p.modifiers(p.count - 1));
  }
  return {};
}

KeyEvent codePointKey(int k, unsigned modifiers) {
  // kitty numbers its own keys (keypad, locks, media, F13-F35) in the
  // private use area; those not in the tables have no PC code.
  const bool privateUse = k >= 0xE000 && k <= 0xF8FF;
  const bool character = k >= 0x20 && k <= 0x10FFFF && !privateUse &&
                         !(k >= 0xD800 && k <= 0xDFFF);
  const auto keypad = static_cast<std::size_t>(k - kittyKeypadFirst);
  KeyEvent event = lookUp(codePointKeys, k);
  if (event.key == Key::none && k >= kittyKeypadFirst &&
      keypad < kittyKeypad.size()) {
    event = typed(char32_t(kittyKeypad[keypad]));
  } else if (event.key == Key::none && character) {
    event = typed(char32_t(k));
  }
  return withModifiers(event, modifiers);
}

KeyEvent tildeKey(const Parameters& p) {
  if (p.count == 3 && p.value[0] == 27) {  // xterm modifyOtherKeys
    return codePointKey(p.value[2], p.modifiers(1));
  }
  if (p.count > 2 || p.release(1)) return {};
  return withModifiers(lookUp(tildeKeys, p.value[0]), p.modifiers(1));
}

// rxvt's `CSI n $` (Shift), `^` (Ctrl), `@` (Ctrl+Shift).
KeyEvent rxvtKey(const Parameters& p, char final) {
  if (p.count != 1 || p.sub[0] >= 0) return {};
  KeyEvent event = lookUp(tildeKeys, p.value[0]);
  if (event.key == Key::none) return {};
  event.modifiers |= final == '$' ? shift : final == '^' ? ctrl : ctrl | shift;
  return event;
}

KeyEvent csiKey(std::string_view body, char final) {
  const char marker =
      !body.empty() && inRange(byteAt(body, 0), '<', '?') ? body[0] : '\0';
  if (marker != '\0') body.remove_prefix(1);
  std::size_t end = 0;
  while (end < body.size() && inRange(byteAt(body, end), 0x30, 0x3F))
    ++end;
  // Intermediates, private markers other than `>` (replies, SGR mouse) and
  // kitty's flag reply `CSI ? n u` are never keys.
  if (end != body.size() || (marker != '\0' && marker != '>')) return {};
  const std::string_view text = body.substr(0, end);
  const Parameters p = parseParameters(text);
  if (!p.valid) return {};
  if (marker == '\0') {
    for (const ExactCsi& row : exactCsi) {
      if (row.parameters == text && row.final == final) return row.event;
    }
  }
  switch (final) {
    case '~':
      return p.count == 0 ? KeyEvent{} : tildeKey(p);
    case 'u':  // kitty and xterm's formatOtherKeys; a release is ignored
      if (marker != '\0' || p.count == 0 || p.release(1)) return {};
      return codePointKey(p.value[0], p.modifiers(1));
    case '$':
    case '^':
    case '@':
      return marker != '\0' ? KeyEvent{} : rxvtKey(p, final);
    default:
      return letterKey(final, false, p);
  }
}

// A mouse report left on by another program: CSI M and three values, as
// X10 (and mode 1000 and the like) or mode 1005 sends them; which of the
// two is not known. X10 sends each value as one byte, value + 32, any byte
// at all where a terminal wraps it past 255. Mode 1005 sends the values
// from 96 on as two bytes of UTF-8, so that its report is 6 to 9 bytes.
// The longer reading is taken where the bytes are mode 1005's through and
// through: X10's read alike only from 162 columns on, and only where the
// next value's byte happens to be a continuation byte.
Item parseMouse(std::string_view bytes) {
  constexpr std::size_t x10Length = 6;
  const Item x10 = bytes.size() < x10Length ? waiting(bytes) : done(x10Length);
  // The bytes end where mode 1005's report would go on: X10's if nothing
  // more comes.
  const Item unfinished{false, x10.used, {}};
  std::size_t i = 3;
  for (int value = 0; value < 3; ++value) {
    if (i == bytes.size()) return unfinished;
    const unsigned char b = byteAt(bytes, i++);
    if (b == 0 || inRange(b, 0x20, 0x7F)) continue;
    if (!inRange(b, 0xC2, 0xDF)) return x10;
    if (i == bytes.size()) return unfinished;
    if (!inRange(byteAt(bytes, i++), 0x80, 0xBF)) return x10;
  }
  return done(i);
}

Item parseCsi(std::string_view bytes) {
  if (bytes.size() == 2) return waiting(bytes);  // Alt+[ has no PC code
  // The Linux console's F1-F5, `CSI [ A`-`E`: formally the second `[` is
  // the final byte, so a strict parser would stop there and type the letter.
  if (bytes[2] == '[') {
    if (bytes.size() == 3) return waiting(bytes);
    const unsigned char c = byteAt(bytes, 3);
    if (c >= 'A' && c <= 'E') {
      return done(4, named(static_cast<Key>(int(Key::f1) + c - 'A')));
    }
    return done(inRange(c, 0x20, 0x7E) ? 4 : 3);
  }
  if (bytes[2] == 'M') return parseMouse(bytes);
  std::size_t i = 2;
  for (; i < bytes.size() && inRange(byteAt(bytes, i), 0x20, 0x3F); ++i) {
    // rxvt's Shift form `CSI 7 $`: the `$` (formally an intermediate) ends
    // it when it follows exactly one plain number. A mode report
    // `CSI ? 2004;2 $ y` has a marker and two numbers, and goes on.
    const std::string_view sofar = bytes.substr(2, i - 2);
    if (bytes[i] == '$' && !sofar.empty() &&
        sofar.find_first_not_of("0123456789") == std::string_view::npos) {
      return done(i + 1, csiKey(sofar, '$'));
    }
  }
  if (i == bytes.size()) return waiting(bytes);
  // A control byte cuts the sequence short: drop what came so far and
  // read the control (an ESC starts the next sequence) afresh.
  if (!inRange(byteAt(bytes, i), 0x40, 0x7E)) return done(i);
  return done(i + 1, csiKey(bytes.substr(2, i - 2), bytes[i]));
}

Item parseSs3(std::string_view bytes) {
  const KeyEvent altO = typed('O', alt);  // if nothing follows: Alt+Shift+O
  if (bytes.size() == 2) return waiting(bytes, altO);
  std::size_t i = 2;  // old xterm forms carry modifiers: `SS3 2 P`
  while (i < bytes.size() && (inRange(byteAt(bytes, i), '0', '9') ||
                              bytes[i] == ';' || bytes[i] == ':')) {
    ++i;
  }
  if (i == bytes.size()) return waiting(bytes);
  if (!inRange(byteAt(bytes, i), 0x20, 0x7E))
    return i == 2 ? done(2, altO) : done(i);
  const Parameters p = parseParameters(bytes.substr(2, i - 2));
  const auto keypad = keypadFinals.find(bytes[i]);
  if (keypad != std::string_view::npos && p.count == 0) {
    return done(i + 1, typed(char32_t(keypadCharacters[keypad])));
  }
  return done(i + 1, p.valid ? letterKey(bytes[i], true, p) : KeyEvent{});
}

// `ESC ]`, `ESC P` and `ESC _` are Alt keys too, and the console never asks
// the terminal anything, so they are read as strings (replies meant for
// someone else) only when a reply's header follows: OSC digits and `;`, a
// DCS header such as `>|` or `1$r`, kitty's graphics APC `G`. PM and SOS
// are never replies and stay Alt keys.
enum class Header { no, maybe, yes };
struct StringKind {
  char introducer;
  Header (*header)(std::string_view, std::size_t&);
  bool endsWithBel;
};
Header oscHeader(std::string_view s, std::size_t& i) {
  while (i < s.size() && inRange(byteAt(s, i), '0', '9'))
    ++i;
  if (i == s.size()) return Header::maybe;
  return i > 2 && s[i++] == ';' ? Header::yes : Header::no;
}
Header dcsHeader(std::string_view s, std::size_t& i) {
  while (i < s.size() && inRange(byteAt(s, i), 0x30, 0x3F))
    ++i;
  while (i < s.size() && inRange(byteAt(s, i), 0x20, 0x2F))
    ++i;
  if (i == s.size()) return Header::maybe;
  return i > 2 && inRange(byteAt(s, i++), 0x40, 0x7E) ? Header::yes
                                                      : Header::no;
}
Header apcHeader(std::string_view s, std::size_t& i) {
  if (i == s.size()) return Header::maybe;
  return s[i++] == 'G' ? Header::yes : Header::no;
}
constexpr StringKind stringKinds[] = {
    {']', oscHeader, true },
    {'P', dcsHeader, false},
    {'_', apcHeader, false}
};

// A string ends with ST (`ESC \`), or BEL after OSC. CAN and SUB cancel it;
// any other ESC cuts it short and starts something new.
Item stringBody(std::string_view bytes, std::size_t i, bool endsWithBel) {
  for (; i < bytes.size(); ++i) {
    const unsigned char c = byteAt(bytes, i);
    if ((c == 0x07 && endsWithBel) || c == 0x18 || c == 0x1A)
      return done(i + 1);
    if (c != 0x1B) continue;
    if (i + 1 == bytes.size()) break;
    return done(bytes[i + 1] == '\\' ? i + 2 : i);
  }
  return waiting(bytes);
}

Item parseItem(std::string_view bytes, const KeyDecoderSettings& settings,
               bool altAllowed);

Item parseEscape(std::string_view bytes, const KeyDecoderSettings& settings,
                 bool altAllowed) {
  if (bytes.size() == 1) return waiting(bytes, named(Key::escape));
  if (bytes[1] == '[') return parseCsi(bytes);
  if (bytes[1] == 'O') return parseSs3(bytes);
  // ESC before anything else is Alt, once: `ESC ESC [ A` is Alt+Up, and
  // `ESC ESC x` is Alt+Esc (no code) followed by x.
  const Item plain = !altAllowed ? done(1, named(Key::escape))
                     : bytes[1] == '\t'
                         ? done(2, shifted(Key::tab))  // Linux console
                         : withAlt(parseItem(bytes.substr(1), settings, false));
  for (const StringKind& kind : stringKinds) {
    if (bytes[1] != kind.introducer) continue;
    std::size_t i = 2;
    switch (kind.header(bytes, i)) {
      case Header::no:
        return plain;
      case Header::maybe:
        return {false, plain.used, plain.event};
      case Header::yes:
        return stringBody(bytes, i, kind.endsWithBel);
    }
  }
  return plain;
}

// One UTF-8 character at the front of `bytes`: how long it is, whether
// the bytes end inside it, and what it is where it is valid (broken input
// is a stray continuation byte, an 8-bit C1 control, Latin-1, a character
// cut short or spelt too long).
struct Utf8Piece {
  std::size_t length = 1;
  bool unfinished = false;
  std::optional<char32_t> character;
};
Utf8Piece utf8Piece(std::string_view bytes) {
  const unsigned char lead = byteAt(bytes, 0);
  if (lead < 0xC2 || lead > 0xF4) return {};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t c = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {i, true, {}};
    if ((byteAt(bytes, i) & 0xC0) != 0x80) return {i, false, {}};
    c = c << 6 | (byteAt(bytes, i) & 0x3Fu);
  }
  constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid =
      c >= shortest[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
  if (!valid) return {length, false, {}};
  return {length, false, c};
}

// Broken input, or a character code page 437 has no code for: no key.
bool typesNothing(const Utf8Piece& piece) {
  return !piece.unfinished &&
         (!piece.character || !unicodeToCp437(*piece.character));
}

// UTF-8: the character's code page 437 code. What types nothing is
// dropped, and all of it that follows at once with it, so that a flood of
// it costs no more than a paste.
Item parseUtf8(std::string_view bytes) {
  const Utf8Piece first = utf8Piece(bytes);
  if (first.unfinished) return waiting(bytes);
  if (!typesNothing(first)) return done(first.length, typed(*first.character));
  std::size_t used = first.length;
  while (used < bytes.size() && byteAt(bytes, used) >= 0x80) {
    const Utf8Piece next = utf8Piece(bytes.substr(used));
    if (!typesNothing(next)) break;
    used += next.length;
  }
  return done(used);
}

Item parseItem(std::string_view bytes, const KeyDecoderSettings& settings,
               bool altAllowed) {
  const unsigned char first = byteAt(bytes, 0);
  if (first == 0x1B) return parseEscape(bytes, settings, altAllowed);
  if (first == 0x7F) {
    // DEL is Backspace unless the terminal's erase character is BS; then
    // BS is Backspace and DEL comes from Ctrl+Backspace.
    return done(1, settings.eraseCharacter == '\b' ? controlled(Key::backspace)
                                                   : named(Key::backspace));
  }
  if (first < 0x20) {
    const KeyEvent special = lookUp(controlBytes, first);
    return done(1, special.key != Key::none
                       ? special
                       : typed(char32_t('a' + first - 1), ctrl));
  }
  if (first < 0x80) return done(1, typed(first));
  return parseUtf8(bytes);
}

// What an item unfinished at the bound is, to skip the rest of it.
CutItem cutKind(std::string_view pending) {
  if (pending.substr(0, 2) == "\x1b\x1b") pending.remove_prefix(1);
  switch (pending.size() > 1 ? pending[1] : '\0') {
    case ']':
      return CutItem::oscString;
    case 'P':
    case '_':
      return CutItem::string;
    default:
      return CutItem::controlSequence;
  }
}

constexpr std::string_view pasteStart = "\x1b[200~";
constexpr std::string_view pasteEnd = "\x1b[201~";

// The rest of a paste, up to its end marker, looked for whole; where it
// is not there yet, all but what may be the marker's start.
Decoded skipPaste(std::string_view pending, bool quiet) {
  if (const std::size_t end = pending.find(pasteEnd);
      end != std::string_view::npos) {
    return {Decoded::Kind::notAKey, {}, end + pasteEnd.size()};
  }
  std::size_t kept = std::min(pending.size(), pasteEnd.size() - 1);
  while (kept > 0 &&
         !pasteEnd.starts_with(pending.substr(pending.size() - kept)))
    --kept;
  // Once the terminal is quiet no more of the paste is coming.
  if (kept == pending.size()) {
    return quiet ? Decoded{Decoded::Kind::notAKey, {}, pending.size()}
                 : Decoded{};
  }
  return {Decoded::Kind::notAKey,
          {},
          pending.size() - kept,
          quiet ? CutItem::none : CutItem::paste};
}

// The rest of an item cut short: dropped up to its end. A control byte
// ends a control sequence too (it is read again), and any ESC but ST's ends
// a string. Once the terminal is quiet nothing more of it is coming.
Decoded skipRest(std::string_view pending, CutItem cut, bool quiet) {
  const auto endsHere = [](std::size_t used) {
    return Decoded{Decoded::Kind::notAKey, {}, used};
  };
  if (cut == CutItem::paste) return skipPaste(pending, quiet);
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const unsigned char c = byteAt(pending, i);
    if (cut == CutItem::controlSequence) {
      if (inRange(c, 0x40, 0x7E)) return endsHere(i + 1);
      if (c < 0x20 || c >= 0x7F) return endsHere(i);
      continue;
    }
    if ((c == 0x07 && cut == CutItem::oscString) || c == 0x18 || c == 0x1A) {
      return endsHere(i + 1);
    }
    if (c != 0x1B) continue;
    if (i + 1 < pending.size()) {
      return endsHere(pending[i + 1] == '\\' ? i + 2 : i);
    }
    if (i > 0) return {Decoded::Kind::notAKey, {}, i, cut};
    if (!quiet) return {};
  }
  return {
      Decoded::Kind::notAKey, {}, pending.size(), quiet ? CutItem::none : cut};
}

}  // namespace

Decoded decodeKey(std::string_view pending, bool quiet,
                  const KeyDecoderSettings& settings) {
  if (settings.skipping != CutItem::none) {
    Decoded rest = skipRest(pending, settings.skipping, quiet);
    if (rest.used != 0 || rest.kind == Decoded::Kind::needMore) return rest;
    // The sequence ended right before this byte: decode it afresh.
  }
  if (pending.starts_with(pasteStart)) {
    return {Decoded::Kind::notAKey, {}, pasteStart.size(), CutItem::paste};
  }
  const Item item = parseItem(pending.substr(0, maxItem), settings, true);
  if (!item.complete) {
    if (pending.size() > maxItem) {
      return {Decoded::Kind::notAKey, {}, maxItem, cutKind(pending)};
    }
    if (!quiet) return {};
  }
  // An item that names no PC key, or a sequence we do not know, is dropped
  // whole: passing its tail on as typed characters would let a key we do
  // not know act as one we do (an unknown sequence ending in Q would quit).
  const PcCode code = pcCode(item.event);
  if (code == noCode) return {Decoded::Kind::notAKey, {}, item.used};
  return {Decoded::Kind::key, pcText(code), item.used};
}

}  // namespace console
