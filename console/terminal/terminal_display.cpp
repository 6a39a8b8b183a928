#include "console/terminal/terminal_display.hpp"

#include <numeric>
#include <optional>
#include <vector>

#include "console/terminal/picture.hpp"
#include "console/terminal/scroll_band.hpp"

namespace console {

namespace {

std::vector<int> everyRow(const Picture& picture) {
  std::vector<int> rows(static_cast<std::size_t>(picture.height));
  std::iota(rows.begin(), rows.end(), 1);
  return rows;
}

}  // namespace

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

void TerminalDisplay::setCapabilities(const OutputCapabilities& capabilities) {
  capabilities_ = capabilities;
  // The colours the terminal has were set in another way of speaking.
  shown_.foreground.reset();
  shown_.background.reset();
}

std::string TerminalDisplay::frame(const Screen& screen, TerminalSize size) {
  const TerminalSize area = drawnArea(size);
  const bool sameArea =
      area.columns == wanted_.width && area.rows == wanted_.height;
  if (!stale_ && sameArea && screen.version() == framedVersion_) return {};
  const bool fits = showsScreen(size);
  std::string bytes;
  if (area.columns == 0) {
    // Nothing can be drawn on it; all of it is drawn once it has a size.
    const std::optional<bool> cursorVisible = shown_.cursorVisible;
    shown_ = TerminalState::unknown(area.columns, area.rows);
    shown_.cursorVisible = cursorVisible;
    wanted_ = Picture{};
    wantedHashes_.clear();
  } else if (!fits) {
    wanted_ = tooSmallNotice(area.columns, area.rows);
    wantedHashes_ = rowHashes(wanted_);
    bytes = render(shown_, wanted_, wantedHashes_, everyRow(wanted_),
                   capabilities_);
  } else if (stale_ || !sameArea || !fitted_ || screen.mode() != framedMode_ ||
             screen.palette() != framedPalette_) {
    wanted_ = pictureOf(screen, area.columns, area.rows);
    wantedHashes_ = rowHashes(wanted_);
    bytes = render(shown_, wanted_, wantedHashes_, everyRow(wanted_),
                   capabilities_);
  } else {
    std::vector<int> rows;
    for (int row = 1; row <= screen.rows(); ++row) {
      if (screen.rowVersion(row) > framedVersion_) rows.push_back(row);
    }
    const std::vector<int> redrawn = redrawRows(wanted_, screen, rows);
    // A row's hash is taken once, when it is drawn.
    for (int row : redrawn)
      wantedHashes_[static_cast<std::size_t>(row)] = rowHash(wanted_, row);
    bytes = render(shown_, wanted_, wantedHashes_, redrawn, capabilities_);
  }
  stale_ = false;
  fitted_ = fits;
  framedVersion_ = screen.version();
  framedMode_ = screen.mode();
  framedPalette_ = screen.palette();
  return bytes;
}

}  // namespace console
