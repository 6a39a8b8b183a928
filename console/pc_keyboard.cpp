#include "console/pc_keyboard.hpp"

#include <string_view>
#include <utility>

#include "console/cp437.hpp"

namespace console::keys {

namespace {

// Alt with a letter gives the scan code of its key: the rows of a PC
// keyboard are numbered left to right.
constexpr std::pair<std::string_view, int> letterRows[] = {
    {"qwertyuiop", 16},
    {"asdfghjkl",  30},
    {"zxcvbnm",    44},
};
// Alt with the top row: 1-9, 0, -, = give 120-131, and so do the symbols
// Shift puts on those keys (US layout).
constexpr std::string_view topRow = "1234567890-=";
constexpr std::string_view topRowShifted = "!@#$%^&*()_+";
// Shift on the other keys (US layout).
constexpr std::string_view unshiftedKeys = "`1234567890-=[]\\;',./";
constexpr std::string_view shiftedKeys = "~!@#$%^&*()_+{}|:\"<>?";
// Ctrl with a symbol key: the few that have a control code on a PC.
constexpr std::pair<std::string_view, PcCode> controlSymbols[] = {
    {"@2",  ext(3)},
    {"^6",  30    },
    {"-_",  31    },
    {"[{",  27    },
    {"]}",  29    },
    {"\\|", 28    },
    {" ",   ' '   },
};

constexpr bool isLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

PcCode characterKeyCode(char32_t c, unsigned modifiers) {
  if (c >= 0x80) {
    // A PC has no Alt or Ctrl form of a character beyond ASCII.
    if ((modifiers & (alt | ctrl)) != 0) return noCode;
    const auto code = unicodeToCp437(c);
    return code ? PcCode{*code} : noCode;
  }
  const char ascii = static_cast<char>(c);
  const char lower = isLetter(c) ? static_cast<char>(ascii | 0x20) : ascii;
  if ((modifiers & alt) != 0) {
    if (ascii == ' ') return ' ';
    for (const auto& [row, firstScan] : letterRows) {
      const auto at = row.find(lower);
      if (at != std::string_view::npos)
        return ext(firstScan + static_cast<int>(at));
    }
    for (std::string_view row : {topRow, topRowShifted}) {
      const auto at = row.find(ascii);
      if (at != std::string_view::npos) return ext(120 + static_cast<int>(at));
    }
    return noCode;
  }
  if ((modifiers & ctrl) != 0) {
    if (isLetter(c)) return lower & 0x1F;
    for (const auto& [keys, code] : controlSymbols) {
      if (keys.find(ascii) != std::string_view::npos) return code;
    }
    return noCode;
  }
  if ((modifiers & shift) != 0) {
    if (isLetter(c)) return ascii & ~0x20;
    const auto at = unshiftedKeys.find(ascii);
    if (at != std::string_view::npos) return shiftedKeys[at];
  }
  return ascii;
}

}  // namespace console::keys
