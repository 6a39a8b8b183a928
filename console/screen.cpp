/*
 * Keeps a grid of character cells and a cursor, and writes text with late wrapping and a 24-row
 * scroll. printText puts the bulk of a text straight into the row and hands the rest to printChar,
 * which ends rows through lineEnd, which in turn calls scrollUp. Printing raises version_ before
 * it touches cells, because markChanged and scrollUp stamp rows with the value version_ then
 * holds.
 */
#include "console/screen.hpp"

#include <algorithm>

namespace console {

const ModeInfo* findMode(int mode) {
  for (const ModeInfo& info : modeTable) {
    if (info.mode == mode) return &info;
  }
  return nullptr;
}

// mode_ is declared first in the class, so the later initialisers can read the size and foreground
// through it; mode 0 has to stay in modeTable.
Screen::Screen()
    : mode_(findMode(0)),
      cells_(gridSize(mode_->columns, mode_->rows)),
      palette_(defaultPalette()),
      foreground_(mode_->initialForeground),
      rowVersions_(static_cast<std::size_t>(mode_->rows), 0) {}

void Screen::setMode(int mode) {
  if (mode == mode_->mode) return;
  mode_ = findMode(mode);
  cells_.assign(gridSize(columns(), rows()), Cell{});
  palette_ = defaultPalette();
  foreground_ = mode_->initialForeground;
  cursor_ = {1, 1};
  pendingWrap_ = false;
  ++version_;
  rowVersions_.assign(static_cast<std::size_t>(rows()), version_);
}

void Screen::setForeground(int attribute) {
  foreground_ = attribute;
}

void Screen::setPaletteEntry(int attribute, int displayColour) {
  palette_[static_cast<std::size_t>(attribute)] = displayColour;
  // No row is stamped: cells hold attributes, not colours, so none of them changes.
  ++version_;
}

void Screen::moveCursor(Position position) {
  cursor_ = position;
  pendingWrap_ = false;
  ++version_;
}

void Screen::printText(std::string_view text) {
  ++version_;
  // Counts the cursor's own cell: column 78 of 80 leaves 3, so four characters start on the next
  // row, while a text that begins at column 1 stays there and wraps.
  const int restOfRow = columns() - cursor_.col + 1;
  if (static_cast<int>(text.size()) > restOfRow && cursor_.col != 1) {
    lineEnd();
  }
  // Characters short of the row's last column need none of printChar's
  // rules: they go in at once.
  if (!pendingWrap_) {
    // Stops short of the last column: ABC at column 78 of 80 gives 2, and C goes through
    // printChar, which sets pendingWrap_.
    const auto fits = std::min(
        text.size(), static_cast<std::size_t>(columns() - cursor_.col));
    // Redrawing what is there already is common, and changes nothing.
    Cell* cell = &cells_[indexOf(cursor_)];
    const auto ink = static_cast<std::uint8_t>(foreground_);
    std::size_t same = 0;
    while (same < fits &&
           cell[same].character == static_cast<unsigned char>(text[same]) &&
           cell[same].attribute == ink) {
      ++same;
    }
    if (same < fits) {
      for (std::size_t i = same; i < fits; ++i)
        cell[i] = {static_cast<unsigned char>(text[i]), ink};
      markChanged(cursor_.row);
    }
    cursor_.col += static_cast<int>(fits);
    text.remove_prefix(fits);
  }
  for (char c : text)
    printChar(static_cast<unsigned char>(c));
}

void Screen::printLine(std::string_view text) {
  printText(text);
  lineEnd();
  ++version_;
}

void Screen::printChar(unsigned char character) {
  if (pendingWrap_) lineEnd();
  Cell& cell = cells_[indexOf(cursor_)];
  const Cell written{character, static_cast<std::uint8_t>(foreground_)};
  if (cell != written) markChanged(cursor_.row);
  cell = written;
  if (cursor_.col == columns()) {
    // Wrap late: stay on this row until another character comes, so that
    // a line end right after a full row moves down one row, not two.
    pendingWrap_ = true;
  } else {
    ++cursor_.col;
  }
}

void Screen::lineEnd() {
  pendingWrap_ = false;
  cursor_.col = 1;
  if (cursor_.row >= scrollingRows) {
    // A line end on row 24 or 25 scrolls rows 1-24; row 25 never moves.
    scrollUp();
    // From row 25 too, the cursor goes up to the freshly blanked row 24.
    cursor_.row = scrollingRows;
  } else {
    ++cursor_.row;
  }
}

void Screen::scrollUp() {
  const auto rowLength = static_cast<std::ptrdiff_t>(columns());
  const auto firstRow = cells_.begin();
  const auto lastRowStart = firstRow + rowLength * (scrollingRows - 1);
  // The ranges overlap, which std::copy allows because the target starts before the source; at 80
  // columns, cells 80-1919 move to 0-1839.
  std::copy(firstRow + rowLength, lastRowStart + rowLength, firstRow);
  std::fill(lastRowStart, lastRowStart + rowLength, Cell{});
  std::fill(rowVersions_.begin(), rowVersions_.begin() + scrollingRows,
            version_);
}

void Screen::markChanged(int row) {
  rowVersions_[static_cast<std::size_t>(row - 1)] = version_;
}

std::size_t Screen::indexOf(Position position) const {
  return gridIndex(position, columns());
}

}  // namespace console
