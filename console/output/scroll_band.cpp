#include "console/output/scroll_band.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/output/utf8.hpp"

namespace console {

namespace {

// Painting is weighed, to decide on a scroll, as the glyphs' UTF-8 bytes
// and, for each stretch of changed cells, a cursor move, counted at what
// CSI n C takes over a gap of under ten cells (or the gap written over,
// when that is shorter).
constexpr int moveWeight = 4;

// What painting wanted row `row` over shown row `from` weighs.
int paintWeight(const Picture& shown, int from, const Picture& wanted,
                int row) {
  if (sameRow(shown, from, wanted, row)) return 0;
  const ShownCell* want = &wanted.cells[gridIndex({row, 1}, wanted.width)];
  const ShownCell* had = &shown.cells[gridIndex({from, 1}, wanted.width)];
  int bytes = 0;
  int gap = moveWeight;  // unchanged cells since the last changed one
  for (int col = 0; col < wanted.width; ++col) {
    if (sameCell(had[col], want[col])) {
      ++gap;
      continue;
    }
    // A picture's glyphs come from code page 437: each goes out as itself.
    bytes += utf8Length(want[col].glyph) + std::min(gap, moveWeight);
    gap = 0;
  }
  return bytes;
}

// The scroll's own bytes, margins reset included.
int scrollBytes(const Band& band, int height) {
  std::string bytes;
  CursorState cursor{std::nullopt, std::nullopt, 1, height, height};
  appendScroll(bytes, cursor, band);
  const bool margins = cursor.marginTop != 1 || cursor.marginBottom != height;
  return static_cast<int>(bytes.size()) + (margins ? 3 : 0);
}

}  // namespace

std::uint64_t rowHash(const Picture& picture, int row) {
  // Sixteen cells from across the row, evenly spaced, each as its twelve
  // bytes.
  const int samples = std::min(picture.width, 16);
  if (samples == 0) return 0;
  const auto step = static_cast<std::size_t>(picture.width / samples);
  const char* cell = reinterpret_cast<const char*>(
      &picture.cells[gridIndex({row, 1}, picture.width)]);
  std::uint64_t hash = 14695981039346656037u;
  for (int n = 0; n < samples; ++n, cell += step * sizeof(ShownCell)) {
    std::uint64_t low = 0;
    std::uint32_t high = 0;
    std::memcpy(&low, cell, sizeof low);
    std::memcpy(&high, cell + sizeof low, sizeof high);
    hash = (hash ^ low ^ std::uint64_t{high} << 29) * 1099511628211u;
  }
  return hash;
}

std::optional<int> rowBeforeScroll(const std::optional<Band>& band, int row) {
  if (!band || row < band->top || row > band->bottom) return row;
  const int from = row + band->shift;
  if (from < band->top || from > band->bottom) return std::nullopt;
  return from;
}

std::optional<Band> bandToScroll(const RowsToCompare& rows,
                                 const std::vector<int>& changedRows,
                                 BandScratch& scratch) {
  const Picture& shown = rows.shown;
  const Picture& wanted = rows.wanted;
  const std::vector<std::uint64_t>& shownHashes = rows.shownHashes;
  const std::vector<std::uint64_t>& wantedHashes = rows.wantedHashes;
  const int height = wanted.height;
  auto at = [](int row) { return static_cast<std::size_t>(row); };
  std::vector<BandScratch::Row>& facts = scratch.rows;
  facts.assign(at(height) + 1, {-1, -1, false});
  for (int row : changedRows)
    facts[at(row)].changed = true;
  auto changed = [&](int row) { return facts[at(row)].changed; };
  // What painting a row as it is weighs, weighed when first asked.
  auto paintBytes = [&](int row) {
    int& weight = facts[at(row)].paintWeight;
    if (weight < 0) weight = paintWeight(shown, row, wanted, row);
    return weight;
  };
  // Wanted row `row` shows as shown row `from`: known, or equal hashes,
  // then cells.
  auto alike = [&](int row, int from) {
    if (!rows.knownAlike.empty() && rows.knownAlike[at(row)] == from) {
      return true;
    }
    return wantedHashes[at(row)] == shownHashes[at(from)] &&
           sameRow(shown, from, wanted, row);
  };

  // The shown rows by hash, to find where a changed row's look is.
  // The shown rows by hash, to find where a changed row's look is: an
  // open table of twice as many slots as rows at least.
  std::vector<int>& firstWithHash = scratch.firstWithHash;
  std::vector<int>& nextWithHash = scratch.nextWithHash;
  int slotBits = 1;
  while ((1 << slotBits) < 2 * height)
    ++slotBits;
  const std::size_t mask = (std::size_t{1} << slotBits) - 1;
  firstWithHash.assign(mask + 1, 0);
  nextWithHash.assign(at(height) + 1, 0);
  auto slotOf = [&](std::uint64_t hash) {
    std::size_t slot = static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15u) >>
                                                (64 - slotBits));
    while (firstWithHash[slot] != 0 &&
           shownHashes[at(firstWithHash[slot])] != hash) {
      slot = (slot + 1) & mask;
    }
    return slot;
  };
  for (int row = height; row >= 1; --row) {
    const std::size_t slot = slotOf(shownHashes[at(row)]);
    nextWithHash[at(row)] = firstWithHash[slot];
    firstWithHash[slot] = row;
  }

  // The stretches of rows that a shift puts right, for each shift that
  // brings some changed row's look from another row.
  using Candidate = BandScratch::Candidate;
  std::vector<Candidate>& candidates = scratch.candidates;
  candidates.clear();
  std::vector<std::uint8_t>& tried = scratch.tried;
  tried.assign(at(2 * height) + 1, 0);
  for (int row : changedRows) {
    for (int match = firstWithHash[slotOf(wantedHashes[at(row)])]; match != 0;
         match = nextWithHash[at(match)]) {
      const int shift = match - row;
      if (shift == 0 || tried[at(shift + height)] || !alike(row, match)) {
        continue;
      }
      tried[at(shift + height)] = 1;
      int first = 0;  // of the stretch, or 0
      int putRight = 0;
      for (int r = 1; r <= height + 1; ++r) {
        if (r <= height && r + shift >= 1 && r + shift <= height &&
            alike(r, r + shift)) {
          if (first == 0) first = r;
          putRight += changed(r) ? 1 : 0;
          continue;
        }
        if (putRight > 0) {
          candidates.push_back({
              shift > 0 ? Band{first,         r - 1 + shift, shift}
                        : Band{first + shift, r - 1,         shift},
              putRight, candidates.size()
          });
        }
        first = 0;
        putRight = 0;
      }
    }
  }

  // The band that puts most rows right and pays for itself: the rows it
  // saves painting weigh more than its own bytes and the rows that come
  // in, which are painted whole. Both sides are weighed row by row, each
  // only until it is clear which is heavier.
  // Of equals, the one found first.
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) {
              if (a.rowsPutRight != b.rowsPutRight) {
                return a.rowsPutRight > b.rowsPutRight;
              }
              return a.found < b.found;
            });
  auto wholeRow = [&](int row) {
    int& bytes = facts[at(row)].wholeWeight;
    if (bytes < 0) {
      bytes = moveWeight;
      const ShownCell* cell = &wanted.cells[gridIndex({row, 1}, wanted.width)];
      for (int col = 1; col <= wanted.width; ++col, ++cell)
        bytes += glyphBytes(cell->glyph);
    }
    return bytes;
  };
  for (const Candidate& c : candidates) {
    const Band& band = c.band;
    const int firstIn =
        band.shift > 0 ? band.bottom - band.shift + 1 : band.top;
    const int lastIn = firstIn + std::abs(band.shift) - 1;
    int cost = scrollBytes(band, height);
    int saved = 0;
    int in = firstIn;     // the next row that comes in to weigh
    int kept = band.top;  // the next row the band keeps to weigh
    for (;;) {
      while (kept <= band.bottom &&
             ((kept >= firstIn && kept <= lastIn) || !changed(kept))) {
        ++kept;
      }
      if (saved <= cost) {
        if (kept > band.bottom) break;  // it cannot pay
        saved += paintBytes(kept++);
      } else {
        if (in > lastIn) return band;  // it pays
        cost += wholeRow(in) - (changed(in) ? paintBytes(in) : 0);
        ++in;
      }
    }
  }
  return std::nullopt;
}

void appendScroll(std::string& out, CursorState& cursor, const Band& band) {
  if (band.top != 1 || band.bottom != cursor.height) {
    out += "\x1b[";
    if (band.top != 1) out += std::to_string(band.top);
    if (band.bottom != cursor.height) out += ";" + std::to_string(band.bottom);
    out += 'r';
    // Setting the margins homes the cursor.
    cursor = {1, 1, band.top, band.bottom, cursor.height};
  }
  const Position edge{band.shift > 0 ? band.bottom : band.top, 1};
  appendMove(out, cheapestMove(cursor, edge));
  cursor.row = edge.row;
  cursor.col = 1;
  for (int n = std::abs(band.shift); n > 0; --n)
    out += band.shift > 0 ? "\n" : "\x1bM";
}

}  // namespace console
