#include "console/terminal/terminal_display.hpp"

#include <optional>

#include "console/terminal/picture.hpp"

namespace console {

void TerminalDisplay::reset(TerminalSize size) {
  shown_ = TerminalState::unknown(size.columns, size.rows);
  shown_.cursorVisible = false;
  stale_ = true;
}

void TerminalDisplay::invalidate(TerminalSize size) {
  const std::optional<bool> cursorVisible = shown_.cursorVisible;
  shown_ = TerminalState::unknown(size.columns, size.rows);
  // A resize keeps a hidden cursor hidden, and a resume hides it again; a
  // cursor that was shown may be either now.
  shown_.cursorVisible = cursorVisible == true ? std::nullopt : cursorVisible;
  stale_ = true;
}

std::string TerminalDisplay::frame(const Screen& screen, TerminalSize size) {
  if (!stale_ && screen.version() == shownVersion_ &&
      size.columns == shown_.picture.width &&
      size.rows == shown_.picture.height) {
    return {};
  }
  const bool fits = size.columns >= minimumColumns && size.rows >= minimumRows;
  const Picture wanted = fits ? pictureOf(screen, size.columns, size.rows)
                              : tooSmallNotice(size.columns, size.rows);
  Rendered rendered = render(shown_, wanted);
  shown_ = std::move(rendered.after);
  shownVersion_ = screen.version();
  stale_ = false;
  return std::move(rendered.bytes);
}

}  // namespace console
