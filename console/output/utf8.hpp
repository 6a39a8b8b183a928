#pragma once
// UTF-8 encoding of one code point: what terminals expect for every glyph.

#include <string>

namespace console {

// The glyph as it can go to a terminal: a control character, or what UTF-8
// cannot carry, would act on the terminal rather than show, so it shows as
// the replacement character.
inline char32_t shownGlyph(char32_t glyph) {
  const bool control = glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0);
  const bool invalid = (glyph >= 0xD800 && glyph < 0xE000) || glyph > 0x10FFFF;
  return control || invalid ? U'\uFFFD' : glyph;
}

// The bytes a code point takes in UTF-8.
inline int utf8Length(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The bytes shownGlyph(glyph) takes in UTF-8.
inline int glyphBytes(char32_t glyph) {
  return utf8Length(shownGlyph(glyph));
}

// Writes the code point at `out`, which has room for four bytes; returns
// where the next one goes.
inline char* writeUtf8(char* out, char32_t c) {
  auto byte = [](char32_t value) { return static_cast<char>(value); };
  if (c < 0x80) {
    *out++ = byte(c);
  } else if (c < 0x800) {
    *out++ = byte(0xC0 | (c >> 6));
    *out++ = byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = byte(0xE0 | (c >> 12));
    *out++ = byte(0x80 | ((c >> 6) & 0x3F));
    *out++ = byte(0x80 | (c & 0x3F));
  } else {
    *out++ = byte(0xF0 | (c >> 18));
    *out++ = byte(0x80 | ((c >> 12) & 0x3F));
    *out++ = byte(0x80 | ((c >> 6) & 0x3F));
    *out++ = byte(0x80 | (c & 0x3F));
  }
  return out;
}

inline void appendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, writeUtf8(bytes, c));
}

}  // namespace console
