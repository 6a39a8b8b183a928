#pragma once
// Rows that moved: a band of the terminal's rows that its own scrolling,
// inside a scroll region, brings to where they should be, so that only the
// rows coming in need painting. Rows are compared through their hashes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/output/cursor_moves.hpp"
#include "console/output/picture.hpp"

namespace console {

struct Band {
  int top;
  int bottom;
  int shift;  // how many rows the contents move up; down when negative
};

// A hash of a sample of the row's cells, to find rows that may have moved:
// rows that look alike have equal cells (a blank's foreground is always
// black), so equal hashes; equal hashes are then confirmed cell by cell.
std::uint64_t rowHash(const Picture& picture, int row);

// The terminal row that is at `row` once the band (if any) has scrolled;
// none for a row that came in, whose cells are unknown, as terminals fill
// it with different colours.
// Inline: it is asked for every row a frame paints.
inline std::optional<int> rowBeforeScroll(const std::optional<Band>& band,
                                          int row) {
  if (!band || row < band->top || row > band->bottom) return row;
  const int from = row + band->shift;
  if (from < band->top || from > band->bottom) return std::nullopt;
  return from;
}

// The terminal's rows and the rows it should show, as the band's search
// compares them; all indexed from 1.
struct RowsToCompare {
  const Picture& shown;
  const std::vector<std::uint64_t>& shownHashes;
  const Picture& wanted;
  const std::vector<std::uint64_t>& wantedHashes;
  // For some wanted rows the shown row already known to look alike, or 0;
  // empty when none is known.
  const std::vector<int>& knownAlike;
};

// The room the band's search works in, kept from frame to frame so that a
// frame allocates next to nothing. Nothing in it outlives a search.
struct BandScratch {
  struct Row {
    int paintWeight;  // what painting it as it is weighs, once weighed
    int wholeWeight;  // what painting it whole weighs, once weighed
    bool changed;
  };
  struct Candidate {
    Band band;
    int rowsPutRight;
    std::size_t found;  // how many were found before it
  };
  std::vector<Row> rows;  // indexed from 1
  // The shown rows by hash: a table of the first row of each hash, and
  // for each row the next with its hash, or 0.
  std::vector<int> firstWithHash;
  std::vector<int> nextWithHash;
  std::vector<Candidate> candidates;
  std::vector<std::uint8_t> tried;  // each shift, from -height
};

// The band to scroll, if any pays for itself: every row it keeps shows as
// wanted once scrolled, and only the rows that come in need painting.
// `changedRows` (ascending) are the rows where the two pictures differ.
std::optional<Band> bandToScroll(const RowsToCompare& rows,
                                 const std::vector<int>& changedRows,
                                 BandScratch& scratch);

// The scroll itself: the margins unless the band is the whole screen,
// which home the cursor, a move to the band's edge, and a line feed at its
// bottom or a reverse index at its top for each row (the Linux console has
// neither SU nor SD). The margins stay set; the caller resets them.
void appendScroll(std::string& out, CursorState& cursor, const Band& band);

}  // namespace console
