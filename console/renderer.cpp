// Placeholder: paints every changed cell with an absolute move and full
// colours. To be replaced by the real renderer.
#include "console/renderer.hpp"

namespace console {

namespace {

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string rgbParameters(const Rgb& c) {
  return std::to_string(c.red) + ";" + std::to_string(c.green) + ";" +
         std::to_string(c.blue);
}

}  // namespace

TerminalState TerminalState::unknown(int width, int height) {
  return {Picture::unknown(width, height), std::nullopt, std::nullopt,
          std::nullopt, std::nullopt};
}

Rendered render(const TerminalState& shown, const Picture& wanted) {
  TerminalState after = shown;
  if (shown.picture.width != wanted.width ||
      shown.picture.height != wanted.height) {
    after = TerminalState::unknown(wanted.width, wanted.height);
  }
  std::string body;
  for (int row = 1; row <= wanted.height; ++row) {
    for (int col = 1; col <= wanted.width; ++col) {
      const ShownCell& cell = wanted.at({row, col});
      if (after.picture.at({row, col}) == cell) continue;
      body += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
      body += "\x1b[38;2;" + rgbParameters(cell.foreground) + ";48;2;" +
              rgbParameters(cell.background) + "m";
      appendUtf8(body, cell.glyph);
    }
  }
  after.picture = wanted;
  if (body.empty()) return {"", after};
  return {"\x1b[?2026h" + body + "\x1b[?2026l", after};
}

}  // namespace console
