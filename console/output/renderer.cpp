#include "console/output/renderer.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace console {

namespace {

// Appends the cells of wanted row `row` that differ from shown row `from`,
// which differs from it, or all of them when there is none.
void appendChanged(const Picture& shown, const Picture& wanted, int row,
                   std::optional<int> from, std::vector<std::size_t>& changed) {
  const std::size_t start = gridIndex({row, 1}, wanted.width);
  const auto width = static_cast<std::size_t>(wanted.width);
  if (!from) {
    for (std::size_t col = 0; col < width; ++col)
      changed.push_back(start + col);
    return;
  }
  const ShownCell* want = &wanted.cells[start];
  const ShownCell* had = &shown.cells[gridIndex({*from, 1}, wanted.width)];
  for (std::size_t col = 0; col < width; ++col) {
    if (!sameCell(had[col], want[col])) changed.push_back(start + col);
  }
}

std::vector<int> allRows(int height) {
  std::vector<int> rows(static_cast<std::size_t>(height));
  std::iota(rows.begin(), rows.end(), 1);
  return rows;
}

}  // namespace

TerminalState TerminalState::unknown(int width, int height) {
  return {Picture::unknown(width, height),
          std::nullopt,
          std::nullopt,
          std::nullopt,
          std::nullopt,
          {}};
}

std::vector<std::uint64_t> rowHashes(const Picture& picture) {
  std::vector<std::uint64_t> hashes(static_cast<std::size_t>(picture.height) +
                                    1);
  for (int row = 1; row <= picture.height; ++row)
    hashes[static_cast<std::size_t>(row)] = rowHash(picture, row);
  return hashes;
}

std::string render(TerminalState& terminal, const Picture& wanted,
                   const OutputCapabilities& capabilities) {
  RenderScratch scratch;
  return render(terminal,
                {wanted, rowHashes(wanted), allRows(wanted.height), {}},
                capabilities, scratch);
}

std::string render(TerminalState& terminal, const WantedFrame& frame,
                   const OutputCapabilities& capabilities,
                   RenderScratch& scratch) {
  const Picture& wanted = frame.picture;
  const std::vector<std::uint64_t>& wantedHashes = frame.rowHashes;
  Picture& shown = terminal.picture;
  if (shown.width != wanted.width || shown.height != wanted.height ||
      shown.cells.size() != wanted.cells.size()) {
    terminal = TerminalState::unknown(wanted.width, wanted.height);
    return render(terminal, {wanted, wantedHashes, allRows(wanted.height), {}},
                  capabilities, scratch);
  }
  const int height = wanted.height;
  auto at = [](int row) { return static_cast<std::size_t>(row); };
  std::vector<std::uint64_t>& shownHashes = terminal.rowHashes;
  if (shownHashes.size() != at(height) + 1) shownHashes = rowHashes(shown);

  // The rows that differ, and the band it is cheaper to scroll.
  // Rows whose hashes differ differ.
  std::vector<int>& paintedRows = scratch.paintedRows;
  paintedRows.clear();
  for (int row : frame.rows) {
    if (wantedHashes[at(row)] == shownHashes[at(row)] &&
        sameRow(shown, row, wanted, row)) {
      continue;
    }
    paintedRows.push_back(row);
  }
  const std::optional<Band> band =
      paintedRows.empty() ? std::nullopt
                          : bandToScroll({shown, shownHashes, wanted,
                                          wantedHashes, frame.movedFrom},
                                         paintedRows, scratch.band);
  if (band) {
    // The band's rows all change on the terminal.
    const auto first =
        std::lower_bound(paintedRows.begin(), paintedRows.end(), band->top);
    const auto last = std::upper_bound(first, paintedRows.end(), band->bottom);
    const auto kept = paintedRows.erase(first, last);
    const auto inserted =
        paintedRows.insert(kept, at(band->bottom - band->top + 1), band->top);
    std::iota(inserted, inserted + (band->bottom - band->top + 1), band->top);
  }
  std::vector<std::size_t>& changed = scratch.changedCells;
  changed.clear();
  for (int row : paintedRows) {
    const std::optional<int> from = rowBeforeScroll(band, row);
    // The rows the band keeps look as wanted once scrolled.
    if (from && *from != row) continue;
    appendChanged(shown, wanted, row, from, changed);
  }

  const bool cursorRight =
      terminal.cursorVisible == wanted.cursorVisible &&
      (!wanted.cursorVisible || terminal.cursor == wanted.cursor);
  if (changed.empty() && !band && cursorRight) return {};

  std::string bytes;
  if (capabilities.synchronizedOutput) bytes = "\x1b[?2026h";
  if (!wanted.cursorVisible && terminal.cursorVisible != false) {
    bytes += "\x1b[?25l";
  }
  CursorState cursor{std::nullopt, std::nullopt, 1, height, height};
  if (terminal.cursor) {
    cursor.row = terminal.cursor->row;
    cursor.col = terminal.cursor->col;
  }
  const PaintedFrame painted =
      paintFrame(bytes, wanted, changed, band,
                 GraphicState(terminal.foreground, terminal.background), cursor,
                 capabilities, scratch.paint);
  if (wanted.cursorVisible && terminal.cursorVisible != true) {
    bytes += "\x1b[?25h";
  }
  if (capabilities.synchronizedOutput) bytes += "\x1b[?2026l";

  // The terminal now shows `wanted`; only the rows painted are copied.
  for (int row : paintedRows) {
    const auto first =
        wanted.cells.begin() +
        static_cast<std::ptrdiff_t>(gridIndex({row, 1}, wanted.width));
    std::copy(first, first + wanted.width,
              shown.cells.begin() + (first - wanted.cells.begin()));
    shownHashes[at(row)] = wantedHashes[at(row)];
  }
  shown.cursorVisible = wanted.cursorVisible;
  shown.cursor = wanted.cursor;
  terminal.foreground = painted.colours.foreground();
  terminal.background = painted.colours.background();
  terminal.cursor.reset();
  if (painted.cursor.row && painted.cursor.col) {
    terminal.cursor = Position{*painted.cursor.row, *painted.cursor.col};
  }
  terminal.cursorVisible = wanted.cursorVisible;
  return bytes;
}

}  // namespace console
