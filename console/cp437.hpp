#pragma once
// Code page 437: the PC's 256 character glyphs as Unicode code points.

#include <array>
#include <optional>

namespace console {

// The glyph a PC screen shows for each byte, by byte.
extern const std::array<char32_t, 256> cp437Glyphs;

// The glyph a PC screen shows for this byte. Bytes below 0x20 and 0x7F are
// the PC's picture characters (smileys, card suits, arrows), not controls;
// 0x00 shows as a blank. Inline, as a screen's worth is looked up a frame.
inline char32_t cp437ToUnicode(unsigned char code) {
  return cp437Glyphs[code];
}

// The byte whose glyph is this code point, for the printable ASCII range and
// the upper half (0x80-0xFF) only: a typed or pasted smiley must never turn
// into a control code.
std::optional<unsigned char> unicodeToCp437(char32_t codePoint);

}  // namespace console
