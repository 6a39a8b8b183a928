/*
 * Translates one screen row's characters to UTF-16, leaving out their colours.
 */
#include "console/pixels/screen_text.hpp"

#include "console/cp437.hpp"

namespace console {

// `out` must have room for columns() units; no terminator is written.
void rowText(const Screen& screen, int row, char16_t* out) {
  for (int col = 1; col <= screen.columns(); ++col) {
    *out++ = static_cast<char16_t>(
        cp437ToUnicode(screen.cellAt({row, col}).character));
  }
}

}  // namespace console
