/*
 * Builds the palette bytes entry by entry, so a known set equal to the wanted one gives an empty
 * string.
 */
#include "console/output/console_palette.hpp"

namespace console {

std::string consolePaletteChanges(const SixteenColours& wanted,
                                  const std::optional<SixteenColours>& set) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string bytes;
  for (std::size_t n = 0; n < wanted.size(); ++n) {
    if (set && (*set)[n] == wanted[n]) continue;
    bytes += "\x1b]P";
    bytes += hex[n];
    for (const std::uint8_t channel :
         {wanted[n].red, wanted[n].green, wanted[n].blue}) {
      // The high digit goes first: channel 175 is written AF.
      bytes += hex[channel >> 4];
      bytes += hex[channel & 0xF];
    }
  }
  return bytes;
}

}  // namespace console
