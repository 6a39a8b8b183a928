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
  const ShownCell* want = wanted.row(row);
  const ShownCell* had = shown.row(from);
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

// What the phases of the band's search share: the two pictures, and the
// room it works in.
struct BandSearch {
  const RowsToCompare& rows;
  BandScratch& scratch;
  int height;
  int slotBits = 1;  // of the table of shown rows by hash
  std::size_t slotMask = 1;

  BandScratch::Row& facts(int row) {
    return scratch.rows[static_cast<std::size_t>(row)];
  }
  bool changed(int row) { return facts(row).changed; }
};

std::size_t at(int row) {
  return static_cast<std::size_t>(row);
}

// Wanted row `row` shows as shown row `from`: known, or equal hashes, then
// cells.
inline bool alike(const BandSearch& search, int row, int from) {
  const RowsToCompare& rows = search.rows;
  if (!rows.knownAlike.empty() && rows.knownAlike[at(row)] == from) return true;
  return rows.wantedHashes[at(row)] == rows.shownHashes[at(from)] &&
         sameRow(rows.shown, from, rows.wanted, row);
}

// What painting a row over what it shows weighs, weighed when first asked.
int paintBytes(BandSearch& search, int row) {
  int& weight = search.facts(row).paintWeight;
  if (weight < 0) {
    weight = paintWeight(search.rows.shown, row, search.rows.wanted, row);
  }
  return weight;
}

// What painting a row whole weighs, weighed when first asked.
int wholeRowBytes(BandSearch& search, int row) {
  int& weight = search.facts(row).wholeWeight;
  if (weight < 0) {
    const Picture& wanted = search.rows.wanted;
    weight = moveWeight;
    const ShownCell* cell = wanted.row(row);
    for (int col = 1; col <= wanted.width; ++col, ++cell)
      weight += glyphBytes(cell->glyph);
  }
  return weight;
}

// The slot of the table of shown rows that holds this hash's rows, or the
// empty slot where they would go.
inline std::size_t slotOf(const BandSearch& search, std::uint64_t hash) {
  const std::vector<int>& firstWithHash = search.scratch.firstWithHash;
  std::size_t slot = static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15u) >>
                                              (64 - search.slotBits));
  while (firstWithHash[slot] != 0 &&
         search.rows.shownHashes[at(firstWithHash[slot])] != hash) {
    slot = (slot + 1) & search.slotMask;
  }
  return slot;
}

// The shown rows by hash, so that where a changed row's look is found
// without comparing it with every row: an open table of twice as many
// slots as rows at least, each slot the first row of its hash, and each
// row the next row with its hash.
void indexShownRows(BandSearch& search) {
  while ((1 << search.slotBits) < 2 * search.height)
    ++search.slotBits;
  search.slotMask = (std::size_t{1} << search.slotBits) - 1;
  BandScratch& scratch = search.scratch;
  scratch.firstWithHash.assign(search.slotMask + 1, 0);
  scratch.nextWithHash.assign(at(search.height) + 1, 0);
  for (int row = search.height; row >= 1; --row) {
    const std::size_t slot = slotOf(search, search.rows.shownHashes[at(row)]);
    scratch.nextWithHash[at(row)] = scratch.firstWithHash[slot];
    scratch.firstWithHash[slot] = row;
  }
}

// Each stretch of rows that a shift of the contents puts right (every row
// of it shows, shifted, as wanted) becomes a band, if it puts right a
// changed row.
void addStretches(BandSearch& search, int shift) {
  std::vector<BandScratch::Candidate>& candidates = search.scratch.candidates;
  const int height = search.height;
  int first = 0;  // of the stretch, or 0
  int putRight = 0;
  for (int r = 1; r <= height + 1; ++r) {
    if (r <= height && r + shift >= 1 && r + shift <= height &&
        alike(search, r, r + shift)) {
      if (first == 0) first = r;
      putRight += search.changed(r) ? 1 : 0;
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

// The bands worth weighing: only a shift that brings some changed row's
// look from another row can put anything right, so the shifts tried are
// those from each changed row to the shown rows of its hash, each once.
void findCandidates(BandSearch& search, const std::vector<int>& changedRows) {
  BandScratch& scratch = search.scratch;
  scratch.candidates.clear();
  scratch.tried.assign(at(2 * search.height) + 1, 0);
  for (int row : changedRows) {
    const std::uint64_t hash = search.rows.wantedHashes[at(row)];
    for (int match = scratch.firstWithHash[slotOf(search, hash)]; match != 0;
         match = scratch.nextWithHash[at(match)]) {
      const int shift = match - row;
      std::uint8_t& tried = scratch.tried[at(shift + search.height)];
      if (shift == 0 || tried || !alike(search, row, match)) continue;
      tried = 1;
      addStretches(search, shift);
    }
  }
  // The band that puts most rows right first; of equals, the one found
  // first.
  std::sort(
      scratch.candidates.begin(), scratch.candidates.end(),
      [](const BandScratch::Candidate& a, const BandScratch::Candidate& b) {
        if (a.rowsPutRight != b.rowsPutRight) {
          return a.rowsPutRight > b.rowsPutRight;
        }
        return a.found < b.found;
      });
}

// Whether the band pays for itself: the rows it saves painting weigh more
// than its own bytes and the rows that come in, which are painted whole.
// Both sides are weighed row by row, each only until it is clear which is
// heavier, since weighing a row costs as much as comparing it.
bool pays(BandSearch& search, const Band& band) {
  const int firstIn = band.shift > 0 ? band.bottom - band.shift + 1 : band.top;
  const int lastIn = firstIn + std::abs(band.shift) - 1;
  int cost = scrollBytes(band, search.height);
  int saved = 0;
  int in = firstIn;     // the next row that comes in to weigh
  int kept = band.top;  // the next row the band keeps to weigh
  for (;;) {
    while (kept <= band.bottom &&
           ((kept >= firstIn && kept <= lastIn) || !search.changed(kept))) {
      ++kept;
    }
    if (saved <= cost) {
      if (kept > band.bottom) return false;
      saved += paintBytes(search, kept++);
    } else {
      if (in > lastIn) return true;
      cost += wholeRowBytes(search, in) -
              (search.changed(in) ? paintBytes(search, in) : 0);
      ++in;
    }
  }
}

}  // namespace

std::uint64_t rowHash(const Picture& picture, int row) {
  // Sixteen cells from across the row, evenly spaced, each as its twelve
  // bytes.
  const int samples = std::min(picture.width, 16);
  if (samples == 0) return 0;
  const auto step = static_cast<std::size_t>(picture.width / samples);
  const char* cell = reinterpret_cast<const char*>(picture.row(row));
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

// The rows are indexed by hash, the shifts that could bring a changed row
// its look are tried for the stretches they put right, and of those bands
// the first, in order of the rows they put right, that pays is scrolled.
std::optional<Band> bandToScroll(const RowsToCompare& rows,
                                 const std::vector<int>& changedRows,
                                 BandScratch& scratch) {
  BandSearch search{rows, scratch, rows.wanted.height};
  scratch.rows.assign(at(search.height) + 1, {-1, -1, false});
  for (int row : changedRows)
    search.facts(row).changed = true;
  indexShownRows(search);
  findCandidates(search, changedRows);
  for (const BandScratch::Candidate& candidate : scratch.candidates) {
    if (pays(search, candidate.band)) return candidate.band;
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
