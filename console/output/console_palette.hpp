#pragma once
// The Linux console's own palette: its sixteen colours set to the screen's
// sixteen, so that the sixteen SGR colours show the screen exactly, and
// the sequence that gives the console its own colours back. Pure.

#include <optional>
#include <string>
#include <string_view>

#include "console/output/colour_depth.hpp"
#include "console/palette.hpp"

namespace console {

// The wanted colours come from sixteenColoursOf(the screen's palette), so
// that attribute a is drawn with SGR colour ansiIndex(a), as the console
// would by default.
//
// `ESC ] P n rrggbb` for each entry of `wanted` that differs from `set`;
// for every entry when what the console has is not known.
std::string consolePaletteChanges(const SixteenColours& wanted,
                                  const std::optional<SixteenColours>& set);

// The console's palette back to its defaults (ESC ] R). Sent only to the
// Linux console: elsewhere `ESC ]` opens a string that this does not end.
inline constexpr std::string_view consolePaletteReset = "\x1b]R";

}  // namespace console
