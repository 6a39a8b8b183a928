#include "console/output/renderer.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>

namespace console {

namespace {

// Appends the cells of wanted row `row` that differ from shown row `from`,
// which differs from it, or all of them when there is none.
void appendChanged(const Picture& shown, const Picture& wanted, int row,
                   std::optional<int> from, ChangedCells& changed) {
  const std::size_t start = gridIndex({row, 1}, wanted.width);
  const auto width = static_cast<std::size_t>(wanted.width);
  const ShownCell* want = wanted.row(row);
  if (!from) {
    for (std::size_t col = 0; col < width; ++col) {
      changed.index.push_back(start + col);
      changed.look.push_back(want + col);
    }
    return;
  }
  const ShownCell* had = shown.row(*from);
  for (std::size_t col = 0; col < width; ++col) {
    if (!sameCell(had[col], want[col])) {
      changed.index.push_back(start + col);
      changed.look.push_back(want + col);
    }
  }
}

std::vector<int> allRows(int height) {
  std::vector<int> rows(static_cast<std::size_t>(height));
  std::iota(rows.begin(), rows.end(), 1);
  return rows;
}

std::size_t at(int row) {
  return static_cast<std::size_t>(row);
}

// What a frame changes on the terminal: the rows it paints or a scroll
// brings into place, the band scrolled, and the cells painted.
struct Difference {
  std::vector<int>& rows;  // ascending
  std::optional<Band> band;
  ChangedCells& cells;
};

// The rows that can differ and do: rows whose hashes differ differ, and
// only rows of equal hashes are compared cell by cell.
void findRowsThatDiffer(const TerminalState& terminal, const WantedFrame& frame,
                        std::vector<int>& rows) {
  rows.clear();
  for (int row : frame.rows) {
    if (frame.rowHashes[at(row)] == terminal.rowHashes[at(row)] &&
        sameRow(terminal.picture, row, frame.picture, row)) {
      continue;
    }
    rows.push_back(row);
  }
}

// The band's rows all change on the terminal, those it brings into place
// too: they join the rows painted, in order.
void addBandRows(const Band& band, std::vector<int>& rows) {
  const auto first = std::lower_bound(rows.begin(), rows.end(), band.top);
  const auto last = std::upper_bound(first, rows.end(), band.bottom);
  const auto kept = rows.erase(first, last);
  const auto inserted =
      rows.insert(kept, at(band.bottom - band.top + 1), band.top);
  std::iota(inserted, inserted + (band.bottom - band.top + 1), band.top);
}

// The cells to paint: in each row painted, those that differ from what
// the row shows once the band has scrolled, all of them in a row that
// came in; none in a row the band brings into place, which looks as
// wanted once scrolled.
void findCellsToPaint(const Picture& shown, const Picture& wanted,
                      Difference& difference) {
  difference.cells.clear();
  for (int row : difference.rows) {
    const std::optional<int> from = rowBeforeScroll(difference.band, row);
    if (from && *from != row) continue;
    appendChanged(shown, wanted, row, from, difference.cells);
  }
}

// The frame's bytes: the difference painted, inside synchronized output's
// brackets where the terminal has them, the cursor hidden before and shown
// after as wanted.
PaintedFrame paintDifference(std::string& bytes, const TerminalState& terminal,
                             const Picture& wanted,
                             const Difference& difference,
                             const OutputCapabilities& capabilities,
                             PaintScratch& scratch) {
  if (capabilities.synchronizedOutput) bytes = "\x1b[?2026h";
  if (!wanted.cursorVisible && terminal.cursorVisible != false) {
    bytes += "\x1b[?25l";
  }
  CursorState cursor{std::nullopt, std::nullopt, 1, wanted.height,
                     wanted.height};
  if (terminal.cursor) {
    cursor.row = terminal.cursor->row;
    cursor.col = terminal.cursor->col;
  }
  const PaintedFrame painted =
      paintFrame(bytes, wanted, difference.cells, difference.band,
                 GraphicState(terminal.foreground, terminal.background), cursor,
                 capabilities, scratch);
  if (wanted.cursorVisible && terminal.cursorVisible != true) {
    bytes += "\x1b[?25h";
  }
  if (capabilities.synchronizedOutput) bytes += "\x1b[?2026l";
  return painted;
}

// The terminal now shows the wanted picture. The rows the band keeps
// move in what it is believed to show as they moved on the terminal, with
// their hashes; the other rows painted are copied.
void takeFrame(TerminalState& terminal, const WantedFrame& frame,
               const Difference& difference, const PaintedFrame& painted) {
  const Picture& wanted = frame.picture;
  Picture& shown = terminal.picture;
  if (difference.band) {
    const Band& band = *difference.band;
    shown.scrollRows(band.top, band.bottom, band.shift);
    std::vector<std::uint64_t>& hashes = terminal.rowHashes;
    const auto first = hashes.begin() + band.top;
    const auto last = hashes.begin() + band.bottom + 1;
    std::rotate(first, band.shift > 0 ? first + band.shift : last + band.shift,
                last);
  }
  const auto rowBytes =
      sizeof(ShownCell) * static_cast<std::size_t>(wanted.width);
  for (int row : difference.rows) {
    const std::optional<int> from = rowBeforeScroll(difference.band, row);
    if (from && *from != row) continue;
    std::memcpy(shown.row(row), wanted.row(row), rowBytes);
    terminal.rowHashes[at(row)] = frame.rowHashes[at(row)];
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

// The rows that differ are found, and the band it is cheaper to scroll;
// then the cells still to paint in them. The painter turns those into
// bytes, and what the terminal is believed to show is brought up to date.
std::string render(TerminalState& terminal, const WantedFrame& frame,
                   const OutputCapabilities& capabilities,
                   RenderScratch& scratch) {
  const Picture& wanted = frame.picture;
  Picture& shown = terminal.picture;
  if (shown.width != wanted.width || shown.height != wanted.height) {
    terminal = TerminalState::unknown(wanted.width, wanted.height);
    return render(terminal,
                  {wanted, frame.rowHashes, allRows(wanted.height), {}},
                  capabilities, scratch);
  }
  if (terminal.rowHashes.size() != at(wanted.height) + 1) {
    terminal.rowHashes = rowHashes(shown);
  }

  Difference difference{scratch.paintedRows, std::nullopt,
                        scratch.changedCells};
  findRowsThatDiffer(terminal, frame, difference.rows);
  if (!difference.rows.empty()) {
    difference.band = bandToScroll(
        {shown, terminal.rowHashes, wanted, frame.rowHashes, frame.movedFrom},
        difference.rows, scratch.band);
  }
  if (difference.band) addBandRows(*difference.band, difference.rows);
  findCellsToPaint(shown, wanted, difference);

  const bool cursorRight =
      terminal.cursorVisible == wanted.cursorVisible &&
      (!wanted.cursorVisible || terminal.cursor == wanted.cursor);
  if (difference.cells.empty() && !difference.band && cursorRight) return {};

  std::string bytes;
  const PaintedFrame painted = paintDifference(
      bytes, terminal, wanted, difference, capabilities, scratch.paint);
  takeFrame(terminal, frame, difference, painted);
  return bytes;
}

}  // namespace console
