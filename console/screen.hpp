#pragma once
// The emulated PC screen: the cell grid of the current display mode, its
// palette, the foreground attribute and the cursor, with the PC's rules for
// writing text. No terminal is involved here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/palette.hpp"

namespace console {

struct Position {
  int row = 1;  // 1-based, like every position in the console's interface
  int col = 1;  // 1-based
  friend bool operator==(const Position&, const Position&) = default;
};

// Row-major index of a 1-based position in a grid this wide, and the
// number of cells of a grid.
inline std::size_t gridIndex(Position position, int width) {
  return static_cast<std::size_t>(position.row - 1) *
             static_cast<std::size_t>(width) +
         static_cast<std::size_t>(position.col - 1);
}
inline std::size_t gridSize(int width, int height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

struct Cell {
  unsigned char character = ' ';  // code page 437
  std::uint8_t attribute = 0;     // 0-15
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct ModeInfo {
  int mode;
  int columns;
  int rows;
  bool showsCursor;
  int initialForeground;
};

inline constexpr std::array<ModeInfo, 3> modeTable{
    {
     {0, 80, 25, true, 7}, // colour text, light grey on black
        {7, 40, 25, false, 15},
     {9, 80, 25, false, 15},
     }
};

// The mode's row of modeTable, or nullptr for a mode the console lacks.
const ModeInfo* findMode(int mode);

class Screen {
 public:
  // Mode 0, as the PC is in before a program selects a mode.
  Screen();

  // A mode other than the current one clears the screen, resets the palette,
  // the foreground and the cursor; the current mode changes nothing.
  // The caller checks that the mode exists.
  void setMode(int mode);
  void setForeground(int attribute) { foreground_ = attribute; }
  void setPaletteEntry(int attribute, int displayColour);
  void moveCursor(Position position) {
    cursor_ = position;
    pendingWrap_ = false;
    ++version_;
  }
  void printText(std::string_view text) {
    ++version_;
    // Most text ends short of the row's last column, and goes in at once;
    // the viewer writes its window that way on every key.
    if (!pendingWrap_ &&
        static_cast<int>(text.size()) <= columns() - cursor_.col) {
      if (!text.empty()) putRun(text);
      cursor_.col += static_cast<int>(text.size());
    } else {
      printAcrossRows(text);
    }
  }
  void printLine(std::string_view text) {
    printText(text);
    lineEnd();
    ++version_;
  }

  int mode() const { return mode_->mode; }
  int columns() const { return mode_->columns; }
  int rows() const { return mode_->rows; }
  bool showsCursor() const { return mode_->showsCursor; }
  int foreground() const { return foreground_; }
  const Palette& palette() const { return palette_; }
  Position cursor() const { return cursor_; }
  Cell cellAt(Position position) const {
    const std::size_t i = indexOf(position);
    return {characters_[i], attributes_[i]};
  }
  // The row's characters and attributes, `columns()` of each, for reading
  // a whole row at once; the rows follow each other, so that from row 1
  // they are the whole screen's.
  const unsigned char* rowCharacters(int row) const {
    return &characters_[indexOf({row, 1})];
  }
  const std::uint8_t* rowAttributes(int row) const {
    return &attributes_[indexOf({row, 1})];
  }
  // Counts the changes that can alter what the screen shows (cells, mode,
  // palette, cursor): a host that saw this number has nothing new to show.
  std::uint64_t version() const { return version_; }
  // The version of the last change to the row's cells (writing what a
  // cell already holds changes nothing): a host that saw a later version
  // has nothing new to show in the row.
  std::uint64_t rowVersion(int row) const {
    return rowVersions_[static_cast<std::size_t>(row - 1)];
  }
  // The latest of the rows' versions: a host that saw a later version has
  // nothing new to show in any row, whatever else moved.
  std::uint64_t cellsVersion() const { return cellsVersion_; }

 private:
  static constexpr int scrollingRows = 24;  // rows 1-24 scroll, 25 stays

  // printText's rules for a text that reaches the row's last column.
  void printAcrossRows(std::string_view text);
  // Writes a run that ends short of the row's last column, at the cursor,
  // which it does not move.
  void putRun(std::string_view text);
  void printChar(unsigned char character);
  void lineEnd();
  void scrollUp();
  void markChanged(int row);
  std::size_t indexOf(Position position) const {
    return gridIndex(position, columns());
  }
  void clearCells();

  const ModeInfo* mode_;
  // The cells as two planes, so that a row's worth of either is compared
  // and written in one go.
  std::vector<unsigned char> characters_;
  std::vector<std::uint8_t> attributes_;
  Palette palette_;
  int foreground_;
  Position cursor_;
  bool pendingWrap_ = false;
  std::uint64_t version_ = 0;
  std::uint64_t cellsVersion_ = 0;
  std::vector<std::uint64_t> rowVersions_;
};

}  // namespace console
