#include "console/terminal/terminal_display.hpp"

#include <optional>

#include "console/terminal/picture.hpp"

namespace console {

void TerminalDisplay::reset(TerminalSize size) {
  const TerminalSize area = drawnArea(size);
  shown_ = TerminalState::unknown(area.columns, area.rows);
  shown_.cursorVisible = false;
  stale_ = true;
}

void TerminalDisplay::invalidate(TerminalSize size) {
  const std::optional<bool> cursorVisible = shown_.cursorVisible;
  const TerminalSize area = drawnArea(size);
  shown_ = TerminalState::unknown(area.columns, area.rows);
  // A resize keeps a hidden cursor hidden, and a resume hides it again; a
  // cursor that was shown may be either now.
  shown_.cursorVisible = cursorVisible == true ? std::nullopt : cursorVisible;
  stale_ = true;
}

std::string TerminalDisplay::frame(const Screen& screen, TerminalSize size) {
  const TerminalSize area = drawnArea(size);
  if (!stale_ && screen.version() == shownVersion_ &&
      area.columns == shown_.picture.width &&
      area.rows == shown_.picture.height) {
    return {};
  }
  shownVersion_ = screen.version();
  stale_ = false;
  if (area.columns == 0) {
    // Nothing can be drawn on it; all of it is drawn once it has a size.
    const std::optional<bool> cursorVisible = shown_.cursorVisible;
    shown_ = TerminalState::unknown(area.columns, area.rows);
    shown_.cursorVisible = cursorVisible;
    return {};
  }
  const Picture wanted = showsScreen(size)
                             ? pictureOf(screen, area.columns, area.rows)
                             : tooSmallNotice(area.columns, area.rows);
  Rendered rendered = render(shown_, wanted);
  shown_ = std::move(rendered.after);
  return std::move(rendered.bytes);
}

}  // namespace console
