#include "console/output/frame_painter.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "console/output/line_drawing.hpp"
#include "console/output/utf8.hpp"

namespace console {

namespace {

using Run = PaintScratch::Run;
using Pass = PaintScratch::Pass;

bool isBlank(const ShownCell& cell) {
  return cell.glyph == U' ';
}

// A cell's colours, and its background, as one number each, for the
// comparisons made for every changed cell.
static_assert(offsetof(ShownCell, background) ==
              offsetof(ShownCell, foreground) + sizeof(Rgb));
std::uint64_t coloursOf(const ShownCell& cell) {
  std::uint64_t colours = 0;
  std::memcpy(&colours, &cell.foreground, 2 * sizeof(Rgb));
  return colours;
}
std::uint32_t backgroundOf(Rgb background) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &background, sizeof background);
  return bits;
}

constexpr std::uint16_t noPass = UINT16_MAX;

class Painter {
 public:
  Painter(std::string& out, const Picture& wanted, const ChangedCells& changed,
          const std::optional<Band>& band, GraphicState colours,
          CursorState cursor, const OutputCapabilities& capabilities,
          PaintScratch& scratch)
      : out_(out),
        wanted_(wanted),
        width_(static_cast<std::size_t>(wanted.width)),
        band_(band),
        capabilities_(capabilities),
        colours_(colours),
        cursor_(cursor),
        scratch_(scratch),
        changed_(changed.index),
        looks_(changed.look),
        passes_(scratch.passes),
        order_(scratch.order),
        runs_(scratch.runs) {
    sortIntoPasses();
    // Most of a frame is its glyphs, one byte each.
    out_.reserve(out_.size() + 2 * changed.size() + 64);
  }

  PaintedFrame paint() {
    for (const std::uint16_t p : order_) {
      const Pass& pass = passes_[p];
      const std::span<Run> runs(runs_.data() + pass.firstRun, pass.runCount);
      if (runs.empty()) continue;
      // A pass that paints in the band scrolls it first: the scroll leaves
      // the cursor at the band's edge, next to the rows that came in.
      if (!scrolled_ &&
          std::any_of(runs.begin(), runs.end(),
                      [&](const Run& run) { return inBand(run.row); })) {
        scroll();
      }
      orderRuns(runs);
      paintPass(pass, runs);
    }
    // A band whose rows all look right once scrolled still has to scroll.
    if (band_ && !scrolled_) scroll();
    resetMargins();
    if (wanted_.cursorVisible) moveTo(wanted_.cursor);
    return {colours_, cursor_};
  }

 private:
  std::size_t rowOf(std::size_t i) const { return i / width_; }
  int colOf(std::size_t i) const { return static_cast<int>(i % width_) + 1; }
  bool inBand(int row) const {
    return band_ && row >= band_->top && row <= band_->bottom;
  }

  // Puts the passes in painting order and every changed cell in the runs
  // of one of them. The glyphs decide the passes, since each needs its
  // colours; the blanks need only a background, so they join a pass on
  // theirs once the order is known; then the changed cells are cut into
  // runs, each pass's laid out together in painting order.
  void sortIntoPasses() {
    passGlyphs();
    orderPasses();
    passBlanks();
    cutRuns();
  }

  // Each changed glyph to the pass of its colours, made the first time
  // they appear; the pass of the frame's last glyph is marked.
  void passGlyphs() {
    const std::size_t count = changed_.size();
    const ShownCell* const* looks = looks_.data();
    scratch_.passOf.resize(count);
    std::uint16_t* passOf = scratch_.passOf.data();
    passes_.clear();
    std::uint16_t p = 0;  // glyphs come in stretches: the last one is likely
    for (std::size_t n = 0; n < count; ++n) {
      const ShownCell& c = *looks[n];
      if (isBlank(c)) {
        passOf[n] = noPass;
        continue;
      }
      const std::uint64_t key = coloursOf(c);
      if (p >= passes_.size() || passes_[p].colours != key) {
        p = 0;
        while (p < passes_.size() && passes_[p].colours != key)
          ++p;
        if (p == passes_.size()) {
          passes_.push_back({c.foreground, c.background, key});
        }
      }
      ++passes_[p].glyphs;
      passOf[n] = p;
    }
    std::uint16_t lastPass = noPass;
    for (std::size_t n = count; n-- > 0 && lastPass == noPass;)
      lastPass = passOf[n];
    if (lastPass != noPass) passes_[lastPass].last = true;
  }

  // The colour the terminal carries from the last frame first: it costs
  // nothing. Then the largest pass: its runs are everywhere and take the
  // blanks beside the others' glyphs, which are then short runs. The pass
  // with the frame's last glyph last: a status line at the bottom changes
  // with most keys, and the next frame finds its colour set. Of equals,
  // the one found first.
  void orderPasses() {
    std::vector<int>& ranks = scratch_.ranks;
    ranks.resize(passes_.size());
    order_.resize(passes_.size());
    for (std::size_t q = 0; q < order_.size(); ++q) {
      const Pass& pass = passes_[q];
      ranks[q] = colours_.draws(pass.foreground, pass.background) ? 0
                 : pass.last                                      ? 2
                                                                  : 1;
      order_[q] = static_cast<std::uint16_t>(q);
    }
    std::sort(order_.begin(), order_.end(),
              [&](std::uint16_t a, std::uint16_t b) {
                if (ranks[a] != ranks[b]) return ranks[a] < ranks[b];
                if (passes_[a].glyphs != passes_[b].glyphs) {
                  return passes_[a].glyphs > passes_[b].glyphs;
                }
                return a < b;
              });
    std::vector<std::uint16_t>& place = scratch_.place;
    place.resize(order_.size());
    for (std::size_t q = 0; q < order_.size(); ++q)
      place[order_[q]] = static_cast<std::uint16_t>(q);
  }

  // A stretch of changed blanks on one background goes with the glyph
  // beside it on that background that is painted first, so that it
  // extends that glyph's run; one with no such neighbour goes with the
  // largest pass on its background.
  void passBlanks() {
    const std::size_t count = changed_.size();
    std::uint16_t* passOf = scratch_.passOf.data();
    for (std::size_t n = 0; n < count; ++n) {
      if (passOf[n] != noPass) continue;
      const std::size_t end = blankStretchEnd(n);
      const Rgb background = looks_[n]->background;
      std::uint16_t owner = ownerBeside(n, end, backgroundOf(background));
      if (owner == noPass) owner = largestOn(background);
      std::fill(passOf + n, passOf + end, owner);
      n = end - 1;
    }
  }

  // Where the stretch of changed blanks from the n-th changed cell, on its
  // row and its background, ends (in `changed_`).
  std::size_t blankStretchEnd(std::size_t n) const {
    const std::size_t* cells = changed_.data();
    const std::size_t count = changed_.size();
    const std::uint16_t* passOf = scratch_.passOf.data();
    const std::size_t rowEnd = (rowOf(cells[n]) + 1) * width_;
    const ShownCell* const* looks = looks_.data();
    const std::uint32_t bits = backgroundOf(looks[n]->background);
    std::size_t end = n + 1;
    while (end < count && cells[end] == cells[end - 1] + 1 &&
           cells[end] < rowEnd && passOf[end] == noPass &&
           backgroundOf(looks[end]->background) == bits) {
      ++end;
    }
    return end;
  }

  // Of the glyphs right before and right after the stretch of blanks
  // n..end-1, on this background, the pass of the one painted first; or
  // none.
  std::uint16_t ownerBeside(std::size_t n, std::size_t end,
                            std::uint32_t background) const {
    const std::size_t* cells = changed_.data();
    const std::uint16_t* passOf = scratch_.passOf.data();
    const std::vector<std::uint16_t>& place = scratch_.place;
    std::uint16_t owner = noPass;
    auto consider = [&](std::size_t m) {
      if (backgroundOf(passes_[passOf[m]].background) == background &&
          (owner == noPass || place[passOf[m]] < place[owner])) {
        owner = passOf[m];
      }
    };
    const std::size_t i = cells[n];
    if (n > 0 && cells[n - 1] + 1 == i && i % width_ != 0) consider(n - 1);
    const std::size_t count = changed_.size();
    if (end < count && cells[end] == cells[end - 1] + 1 &&
        cells[end] < (rowOf(i) + 1) * width_ && passOf[end] != noPass) {
      consider(end);
    }
    return owner;
  }

  // The changed cells cut into runs (cells next to each other on one row,
  // in one pass), found in reading order and then laid out each pass's
  // together, the passes in painting order.
  void cutRuns() {
    const std::size_t* cells = changed_.data();
    const std::size_t count = changed_.size();
    const std::uint16_t* passOf = scratch_.passOf.data();
    std::vector<PaintScratch::FoundRun>& found = scratch_.found;
    found.clear();
    for (std::size_t n = 0; n < count;) {
      const std::size_t rowEnd = (rowOf(cells[n]) + 1) * width_;
      std::size_t end = n + 1;
      while (end < count && cells[end] == cells[end - 1] + 1 &&
             cells[end] < rowEnd && passOf[end] == passOf[n]) {
        ++end;
      }
      const int row = static_cast<int>(rowOf(cells[n])) + 1;
      found.push_back({
          {row, colOf(cells[n]), colOf(cells[end - 1])},
          passOf[n]
      });
      ++passes_[passOf[n]].runCount;
      if (inBand(row)) ++runsInBand_;
      n = end;
    }
    std::size_t next = 0;
    for (const std::uint16_t q : order_) {
      passes_[q].firstRun = next;
      next += passes_[q].runCount;
      passes_[q].runCount = 0;
    }
    runs_.resize(found.size());
    for (const PaintScratch::FoundRun& f : found) {
      Pass& pass = passes_[f.pass];
      runs_[pass.firstRun + pass.runCount++] = f.run;
    }
  }

  // The largest pass on this background, made (a pass of blanks alone,
  // painted after the others) if there is none.
  std::uint16_t largestOn(Rgb background) {
    std::vector<std::uint16_t>& place = scratch_.place;
    std::uint16_t largest = noPass;
    for (std::size_t p = 0; p < passes_.size(); ++p) {
      if (passes_[p].background == background &&
          (largest == noPass || passes_[p].glyphs > passes_[largest].glyphs)) {
        largest = static_cast<std::uint16_t>(p);
      }
    }
    if (largest != noPass) return largest;
    largest = static_cast<std::uint16_t>(passes_.size());
    passes_.push_back({std::nullopt, background});
    place.push_back(static_cast<std::uint16_t>(order_.size()));
    order_.push_back(largest);
    return largest;
  }

  // A row painted at both ends is painted from its last column: after that
  // the cursor's column is unknown, but a carriage return, one byte, takes
  // it to the first, and the pass goes on from there. The pass starts at
  // the run nearest the cursor and goes round from there; only runs on the
  // cursor's row or the next can be nearer than the first, as any other
  // move costs a cursor position, much the same for all of them.
  void orderRuns(std::span<Run> runs) const {
    for (std::size_t a = 0; a < runs.size();) {
      std::size_t b = a;
      while (b + 1 < runs.size() && runs[b + 1].row == runs[a].row)
        ++b;
      if (b > a && runs[a].first == 1 && runs[b].last == wanted_.width) {
        runs[a].afterReturn = true;
        std::rotate(runs.begin() + static_cast<std::ptrdiff_t>(a),
                    runs.begin() + static_cast<std::ptrdiff_t>(b),
                    runs.begin() + static_cast<std::ptrdiff_t>(b + 1));
      }
      a = b + 1;
    }
    std::size_t start = 0;
    int nearest = INT32_MAX;
    for (std::size_t r = 0; r < runs.size() && nearest > 0; ++r) {
      if (runs[r].afterReturn) continue;
      if (r > 0 && (!cursor_.row || runs[r].row < *cursor_.row - 1 ||
                    runs[r].row > *cursor_.row + 1)) {
        continue;
      }
      const int cost =
          cheapestMove(cursor_, {runs[r].row, runs[r].first}).length;
      if (cost < nearest) {
        start = r;
        nearest = cost;
      }
    }
    std::rotate(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(start),
                runs.end());
  }

  void paintPass(const Pass& pass, std::span<const Run> runs) {
    colours_.select(out_, pass.foreground, pass.background, capabilities_);
    for (const Run& run : runs) {
      moveTo({run.row, run.first});
      put(run.row, run.first, run.last);
      // The margins go as soon as the band is painted: resetting them
      // homes the cursor, and what is left may be close to home. The
      // cursor also ends the frame near the last cells painted, which
      // the next frame may well change again.
      if (inBand(run.row) && --runsInBand_ == 0) resetMargins();
    }
  }

  // The cheapest move, or, when the cells up to `to` on the cursor's row
  // show as wanted in the current colours and take fewer bytes than the
  // move, those cells written again.
  void moveTo(Position to) {
    const bool along =
        cursor_.row == to.row && cursor_.col && *cursor_.col < to.col;
    const int gapBytes =
        along ? rewriteBytes(to.row, *cursor_.col, to.col) : -1;
    // No move to the right takes fewer than three bytes (CSI C), so a gap
    // that takes fewer is written over without weighing moves.
    if (gapBytes >= 0 && gapBytes < 3) {
      put(to.row, *cursor_.col, to.col - 1);
      return;
    }
    const CursorMove move = cheapestMove(cursor_, to);
    if (gapBytes >= 0 && gapBytes < move.length) {
      put(to.row, *cursor_.col, to.col - 1);
      return;
    }
    appendMove(out_, move);
    cursor_.row = to.row;
    cursor_.col = to.col;
  }

  // The bytes that write columns from..to-1 of the row again, if the
  // current colours draw them as wanted and they are few enough to be
  // worth it (no move along a row takes more than eight bytes); else -1.
  int rewriteBytes(int row, int from, int to) const {
    if (to - from > 8) return -1;
    if (!colours_.foreground() || !colours_.background()) return -1;
    // A glyph in the current colours, to compare them with.
    const ShownCell current{U' ', *colours_.foreground(),
                            *colours_.background(), true};
    int bytes = 0;
    const ShownCell* cell = &wanted_.at({row, from});
    for (int col = from; col < to; ++col, ++cell) {
      const bool draws = isBlank(*cell)
                             ? backgroundOf(cell->background) ==
                                   backgroundOf(current.background)
                             : coloursOf(*cell) == coloursOf(current);
      if (!draws) return -1;
      bytes += glyphBytes(cell->glyph);
    }
    return bytes;
  }

  // Writes columns first..last of the row as they should be; the colours
  // are already right.
  void put(int row, int first, int last) {
    const ShownCell* cell = &wanted_.at({row, first});
    if (!capabilities_.utf8) {
      LineDrawingText text(out_);
      for (int col = first; col <= last; ++col, ++cell)
        text.append(cell->glyph);
    } else if (last - first < 8) {
      for (int col = first; col <= last; ++col, ++cell)
        appendGlyph(cell->glyph);
    } else {
      // A long stretch is gathered first, most glyphs being one byte.
      char bytes[256];
      char* end = bytes;
      for (int col = first; col <= last; ++col, ++cell) {
        if (end > bytes + sizeof bytes - 4) {
          out_.append(bytes, end);
          end = bytes;
        }
        end = writeGlyph(end, cell->glyph);
      }
      out_.append(bytes, end);
    }
    if (last == wanted_.width) {
      cursor_.col.reset();
    } else {
      cursor_.col = last + 1;
    }
  }

  void appendGlyph(char32_t glyph) {
    if (glyph >= 0x20 && glyph < 0x7F) {
      out_.push_back(static_cast<char>(glyph));
    } else {
      appendUtf8(out_, shownGlyph(glyph));
    }
  }
  static char* writeGlyph(char* out, char32_t glyph) {
    if (glyph >= 0x20 && glyph < 0x7F) {
      *out = static_cast<char>(glyph);
      return out + 1;
    }
    return writeUtf8(out, shownGlyph(glyph));
  }

  void scroll() {
    appendScroll(out_, cursor_, *band_);
    scrolled_ = true;
  }

  void resetMargins() {
    if (cursor_.marginTop == 1 && cursor_.marginBottom == wanted_.height) {
      return;
    }
    out_ += "\x1b[r";
    // Resetting the margins homes the cursor.
    cursor_ = {1, 1, 1, wanted_.height, wanted_.height};
  }

  std::string& out_;
  const Picture& wanted_;
  std::size_t width_;
  std::optional<Band> band_;
  const OutputCapabilities& capabilities_;
  GraphicState colours_;
  CursorState cursor_;
  PaintScratch& scratch_;
  // Cells as indices, row after row: column c of row r is
  // (r - 1) * width + c - 1.
  const std::vector<std::size_t>& changed_;
  const std::vector<const ShownCell*>& looks_;  // of each changed cell
  std::vector<Pass>& passes_;                   // in the order found
  std::vector<std::uint16_t>& order_;           // the passes in painting order
  std::vector<Run>& runs_;                      // each pass's together
  bool scrolled_ = false;
  int runsInBand_ = 0;  // not painted yet
};

}  // namespace

PaintedFrame paintFrame(std::string& out, const Picture& wanted,
                        const ChangedCells& changed,
                        const std::optional<Band>& band, GraphicState colours,
                        CursorState cursor,
                        const OutputCapabilities& capabilities,
                        PaintScratch& scratch) {
  return Painter(out, wanted, changed, band, colours, cursor, capabilities,
                 scratch)
      .paint();
}

}  // namespace console
