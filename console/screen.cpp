#include "console/screen.hpp"

#include <algorithm>
#include <cstring>

namespace console {

const ModeInfo* findMode(int mode) {
  for (const ModeInfo& info : modeTable) {
    if (info.mode == mode) return &info;
  }
  return nullptr;
}

Screen::Screen()
    : mode_(findMode(0)),
      palette_(defaultPalette()),
      foreground_(mode_->initialForeground),
      rowVersions_(static_cast<std::size_t>(mode_->rows), 0) {
  clearCells();
}

void Screen::setMode(int mode) {
  if (mode == mode_->mode) return;
  mode_ = findMode(mode);
  clearCells();
  palette_ = defaultPalette();
  foreground_ = mode_->initialForeground;
  cursor_ = {1, 1};
  pendingWrap_ = false;
  ++version_;
  rowVersions_.assign(static_cast<std::size_t>(rows()), version_);
  cellsVersion_ = version_;
}

void Screen::setPaletteEntry(int attribute, int displayColour) {
  palette_[static_cast<std::size_t>(attribute)] = displayColour;
  // No row is stamped: cells hold attributes, not colours, so none of them changes.
  ++version_;
}

void Screen::printAcrossRows(std::string_view text) {
  const int restOfRow = columns() - cursor_.col + 1;
  if (static_cast<int>(text.size()) > restOfRow && cursor_.col != 1) {
    lineEnd();
  }
  // Characters short of the row's last column need none of printChar's
  // rules: they go in at once.
  if (!pendingWrap_) {
    const auto fits = std::min(
        text.size(), static_cast<std::size_t>(columns() - cursor_.col));
    if (fits > 0) putRun(text.substr(0, fits));
    cursor_.col += static_cast<int>(fits);
    text.remove_prefix(fits);
  }
  for (char c : text)
    printChar(static_cast<unsigned char>(c));
}

void Screen::putRun(std::string_view text) {
  const std::size_t at = indexOf(cursor_);
  unsigned char* characters = &characters_[at];
  std::uint8_t* attributes = &attributes_[at];
  const auto ink = static_cast<std::uint8_t>(foreground_);
  // Redrawing what is there already is common, and changes nothing. The
  // attributes are all the ink when the first is and each is the same as
  // the next.
  const bool same =
      std::memcmp(characters, text.data(), text.size()) == 0 &&
      attributes[0] == ink &&
      std::memcmp(attributes, attributes + 1, text.size() - 1) == 0;
  if (same) return;
  std::memcpy(characters, text.data(), text.size());
  std::memset(attributes, ink, text.size());
  markChanged(cursor_.row);
}

void Screen::printChar(unsigned char character) {
  if (pendingWrap_) lineEnd();
  const std::size_t at = indexOf(cursor_);
  const auto ink = static_cast<std::uint8_t>(foreground_);
  if (characters_[at] != character || attributes_[at] != ink) {
    characters_[at] = character;
    attributes_[at] = ink;
    markChanged(cursor_.row);
  }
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
  const auto rowLength = static_cast<std::size_t>(columns());
  const std::size_t kept = rowLength * (scrollingRows - 1);
  for (auto* plane : {&characters_, &attributes_}) {
    std::memmove(plane->data(), plane->data() + rowLength, kept);
  }
  std::memset(&characters_[kept], Cell{}.character, rowLength);
  std::memset(&attributes_[kept], Cell{}.attribute, rowLength);
  std::fill(rowVersions_.begin(), rowVersions_.begin() + scrollingRows,
            version_);
  cellsVersion_ = version_;
}

void Screen::clearCells() {
  characters_.assign(gridSize(columns(), rows()), Cell{}.character);
  attributes_.assign(gridSize(columns(), rows()), Cell{}.attribute);
}

void Screen::markChanged(int row) {
  rowVersions_[static_cast<std::size_t>(row - 1)] = version_;
  cellsVersion_ = version_;
}

}  // namespace console
