#include "console/pc_keyboard.hpp"

#include <span>
#include <string_view>
#include <utility>

#include "console/cp437.hpp"

namespace console::keys {

namespace {

// The rows of a US PC keyboard, numbered left to right from the scan code
// of their first key. Alt with a letter gives its key's scan code.
constexpr std::pair<std::string_view, int> typingRows[] = {
    {"1234567890-=", 2 },
    {"qwertyuiop[]", 16},
    {"asdfghjkl;'`", 30},
    {"\\zxcvbnm,./", 43},
    {" ",            57},
};
// The keypad's characters, with Num Lock on.
constexpr std::pair<std::string_view, int> keypadRows[] = {
    {"*",             55},
    {"789-456+1230.", 71},
};

using Rows = std::span<const std::pair<std::string_view, int>>;

char characterAt(Rows rows, int scanCode) {
  for (const auto& [row, firstScan] : rows) {
    const int at = scanCode - firstScan;
    if (at >= 0 && at < static_cast<int>(row.size())) {
      return row[static_cast<std::size_t>(at)];
    }
  }
  return 0;
}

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
    if (isLetter(c)) {
      for (const auto& [row, firstScan] : typingRows) {
        const auto at = row.find(lower);
        if (at != std::string_view::npos)
          return ext(firstScan + static_cast<int>(at));
      }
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

char usCharacterAt(int scanCode) {
  return characterAt(typingRows, scanCode);
}

char keypadCharacterAt(int scanCode) {
  return characterAt(keypadRows, scanCode);
}

}  // namespace console::keys
