#include "console/output/line_drawing.hpp"

#include <string_view>
#include <utility>

namespace console {

namespace {

constexpr const char* linesOn = "\x1b(0";
constexpr const char* linesOff = "\x1b(B";

// Each character of the set, and the glyphs of code page 437 it draws: a
// box glyph goes by its shape (which of its four arms it has), single or
// double.
constexpr std::pair<char, std::u32string_view> lineCharacters[] = {
    {'q', U"─═"      },
    {'x', U"│║"      },
    {'l', U"┌╔╒╓"},
    {'k', U"┐╗╕╖"},
    {'m', U"└╚╘╙"},
    {'j', U"┘╝╛╜"},
    {'t', U"├╠╞╟"},
    {'u', U"┤╣╡╢"},
    {'w', U"┬╦╤╥"},
    {'v', U"┴╩╧╨"},
    {'n', U"┼╬╪╫"},
    {'a', U"░▒▓"   },
};

}  // namespace

char lineDrawingFor(char32_t glyph) {
  for (const auto& [character, glyphs] : lineCharacters) {
    if (glyphs.find(glyph) != std::u32string_view::npos) return character;
  }
  return 0;
}

LineDrawingText::~LineDrawingText() {
  if (inLines_) out_ += linesOff;
}

void LineDrawingText::append(char32_t glyph) {
  const char line = lineDrawingFor(glyph);
  if ((line != 0) != inLines_) {
    out_ += inLines_ ? linesOff : linesOn;
    inLines_ = !inLines_;
  }
  if (line != 0) {
    out_ += line;
  } else {
    out_ += glyph >= 0x20 && glyph < 0x7F ? static_cast<char>(glyph) : '?';
  }
}

}  // namespace console
