#pragma once
// Turns the difference between what the terminal shows and what it should
// show into the fewest bytes that make it so. Pure: no terminal here.

#include <optional>
#include <string>

#include "console/terminal/picture.hpp"

namespace console {

// Everything the renderer believes about the terminal: its cells and the
// state of its output parser that the next bytes depend on.
struct TerminalState {
  Picture picture;
  std::optional<Rgb> foreground;  // the current SGR colours, when known
  std::optional<Rgb> background;
  std::optional<Position> cursor;     // where the cursor is, when known
  std::optional<bool> cursorVisible;  // whether it is shown, when known

  // A terminal of this size about which nothing is known.
  static TerminalState unknown(int width, int height);
};

struct Rendered {
  std::string bytes;    // empty when the terminal already shows `wanted`
  TerminalState after;  // the terminal once it has taken `bytes`
};

// The bytes that take the terminal from `shown` to `wanted`, and what it is
// in afterwards. The terminal is assumed to have autowrap off. A `shown` of
// another size than `wanted` counts as unknown. Every non-empty result is
// one synchronized update.
Rendered render(const TerminalState& shown, const Picture& wanted);

}  // namespace console
