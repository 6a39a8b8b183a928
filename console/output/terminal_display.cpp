#include "console/output/terminal_display.hpp"

#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

#include "console/output/picture.hpp"
#include "console/output/scroll_band.hpp"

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
    bytes = render(shown_, {wanted_, wantedHashes_, everyRow(wanted_), {}},
                   capabilities_, scratch_);
  } else if (stale_ || !sameArea || !fitted_ || screen.mode() != framedMode_ ||
             screen.palette() != framedPalette_) {
    wanted_ = pictureOf(screen, area.columns, area.rows);
    wantedHashes_ = rowHashes(wanted_);
    keepDrawn(screen);
    bytes = render(shown_, {wanted_, wantedHashes_, everyRow(wanted_), {}},
                   capabilities_, scratch_);
  } else {
    redraw(screen);
    // With no row changed and the cursor as the terminal shows it, there
    // is nothing to compare: a key that changes nothing ends here.
    const bool cursorShown =
        shown_.cursorVisible == wanted_.cursorVisible &&
        (!wanted_.cursorVisible || shown_.cursor == wanted_.cursor);
    if (!changedRows_.empty() || !cursorShown) {
      bytes = render(shown_, {wanted_, wantedHashes_, changedRows_, movedFrom_},
                     capabilities_, scratch_);
    }
  }
  stale_ = false;
  fitted_ = fits;
  framedVersion_ = screen.version();
  framedMode_ = screen.mode();
  framedPalette_ = screen.palette();
  return bytes;
}

// Brings wanted_ up to date in the screen's rows changed since the last
// frame, and notes the terminal rows they are on. A row that holds what the
// row above or below it held when it was drawn (the screen, or a window on
// it, moved by a line) takes that row's cells in wanted_, with its hash:
// they are what the terminal shows there, wanted_ being the last frame.
// The others are drawn, and their hashes taken once.
void TerminalDisplay::redraw(const Screen& screen) {
  const int above = screenOrigin(wanted_.width, wanted_.height).row - 1;
  const auto columns = static_cast<std::size_t>(screen.columns());
  const bool hashesKept = shown_.rowHashes.size() == wantedHashes_.size();
  auto heldBefore = [&](int row, int from) {
    if (from < 1 || from > screen.rows() || above + from > wanted_.height) {
      return false;
    }
    const std::size_t at = gridIndex({from, 1}, screen.columns());
    return std::memcmp(screen.rowCharacters(row), &drawnCharacters_[at],
                       columns) == 0 &&
           std::memcmp(screen.rowAttributes(row), &drawnAttributes_[at],
                       columns) == 0;
  };
  changedRows_.clear();
  rowsToDraw_.clear();
  movedFrom_.clear();
  if (screen.cellsVersion() <= framedVersion_) {
    // No row changed (the viewer wrote its window over itself): only the
    // cursor may have moved.
    redrawRows(wanted_, screen, rowsToDraw_);
    return;
  }
  for (int row = 1; row <= screen.rows(); ++row) {
    const int terminalRow = above + row;
    if (screen.rowVersion(row) <= framedVersion_ ||
        terminalRow > wanted_.height) {
      continue;
    }
    if (changedRows_.empty()) {
      // Nothing of this is needed for a frame whose rows are all as
      // they were, where only the cursor may have moved.
      movedFrom_.assign(wantedHashes_.size(), 0);
      sources_.resize(wantedHashes_.size());
      std::iota(sources_.begin(), sources_.end(), 0);
    }
    changedRows_.push_back(terminalRow);
    const int from = heldBefore(row, row + 1)   ? row + 1
                     : heldBefore(row, row - 1) ? row - 1
                                                : 0;
    const auto at = static_cast<std::size_t>(terminalRow);
    if (from == 0 || !hashesKept) {
      rowsToDraw_.push_back(row);
      sources_[at] = 0;
      continue;
    }
    const int source = above + from;
    sources_[at] = source;
    wantedHashes_[at] = shown_.rowHashes[static_cast<std::size_t>(source)];
    movedFrom_[at] = source;
  }
  if (!changedRows_.empty()) wanted_.moveRows(sources_);
  redrawRows(wanted_, screen, rowsToDraw_);
  for (int row : rowsToDraw_) {
    const int terminalRow = above + row;
    wantedHashes_[static_cast<std::size_t>(terminalRow)] =
        rowHash(wanted_, terminalRow);
  }
  for (int terminalRow : changedRows_) {
    const std::size_t at =
        gridIndex({terminalRow - above, 1}, screen.columns());
    std::memcpy(&drawnCharacters_[at],
                screen.rowCharacters(terminalRow - above), columns);
    std::memcpy(&drawnAttributes_[at],
                screen.rowAttributes(terminalRow - above), columns);
  }
}

void TerminalDisplay::keepDrawn(const Screen& screen) {
  const std::size_t cells = gridSize(screen.columns(), screen.rows());
  drawnCharacters_.resize(cells);
  drawnAttributes_.resize(cells);
  std::memcpy(drawnCharacters_.data(), screen.rowCharacters(1), cells);
  std::memcpy(drawnAttributes_.data(), screen.rowAttributes(1), cells);
}

}  // namespace console
