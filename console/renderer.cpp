// The renderer: the difference between two pictures as the fewest bytes.
// Each frame is planned several ways and the shortest plan wins (render()
// at the end says how plans differ); a plan paints in colour passes, so
// that each colour is set once per frame.
#include "console/renderer.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "console/utf8.hpp"

namespace console {

namespace {

// Every changed glyph in one colour, with the blanks beside them; a pass
// for blanks alone, on a background no glyph needs, has no foreground.
struct Pass {
  std::optional<Rgb> foreground;
  Rgb background;
};

// Rows top..bottom whose contents move `shift` rows up (down when
// negative) with the terminal's own scrolling.
struct Band {
  int top;
  int bottom;
  int shift;
};

struct Run {  // columns first..last of one row, written in one go
  int row;
  int first;
  int last;
};

// The nearest run next, or row by row from the right: a glyph in the last
// column, a carriage return and a glyph in the first is the cheapest way
// round a frame row.
enum class RunOrder { nearest, rightToLeft };

struct Plan {
  std::vector<std::size_t> passes;  // in painting order
  std::vector<RunOrder> runOrders;  // one per pass
};

// Rewriting more unchanged cells than this never beats a cursor move.
constexpr int longestRewrite = 8;

bool isBlank(const ShownCell& cell) {
  return cell.glyph == U' ';
}

// Whether the terminal shows `a` as `b`; a blank's foreground never shows.
bool looksLike(const ShownCell& a, const ShownCell& b) {
  return a.known && b.known && a.glyph == b.glyph &&
         a.background == b.background &&
         (isBlank(a) || a.foreground == b.foreground);
}

// ESC [ with a parameter that is left out where it is the default 1.
std::string csiCount(int n, char final) {
  return "\x1b[" + (n == 1 ? "" : std::to_string(n)) + final;
}

std::string cursorPosition(Position to) {
  return "\x1b[" + (to.row == 1 ? "" : std::to_string(to.row)) +
         (to.col == 1 ? "" : ";" + std::to_string(to.col)) + "H";
}

std::string colourParameters(int selector, Rgb colour) {
  return std::to_string(selector) + ";2;" + std::to_string(colour.red) + ";" +
         std::to_string(colour.green) + ";" + std::to_string(colour.blue);
}

std::string glyphBytes(char32_t glyph) {
  // A control character, or what UTF-8 cannot carry, would act on the
  // terminal rather than show: it shows as the replacement character.
  const bool control = glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0);
  const bool invalid = (glyph >= 0xD800 && glyph < 0xE000) || glyph > 0x10FFFF;
  std::string bytes;
  appendUtf8(bytes, control || invalid ? U'\uFFFD' : glyph);
  return bytes;
}

// What the terminal shows once the band has scrolled: the rows that come
// in are unknown, as terminals fill them with different colours.
Picture scrolled(const Picture& shown, const Band& band) {
  Picture picture = shown;
  for (int row = band.top; row <= band.bottom; ++row) {
    const int from = row + band.shift;
    for (int col = 1; col <= shown.width; ++col) {
      ShownCell incoming;
      incoming.known = false;
      picture.at({row, col}) = from >= band.top && from <= band.bottom
                                   ? shown.at({from, col})
                                   : incoming;
    }
  }
  return picture;
}

// One way of taking the terminal to `wanted` from what it shows once the
// band (if any) has scrolled, in which the `changed` cells differ.
class Frame {
 public:
  Frame(const TerminalState& start, const Picture& wanted,
        const std::vector<std::size_t>& changed,
        const std::vector<Pass>& passes, std::optional<Band> band)
      : wanted_(wanted),
        changed_(changed),
        passes_(passes),
        band_(band),
        pending_(wanted.cells.size(), false),
        foreground_(start.foreground),
        background_(start.background),
        attributesKnown_(start.foreground && start.background),
        marginBottom_(wanted.height) {
    if (start.cursor) cursor_ = {start.cursor->row, start.cursor->col};
    for (std::size_t i : changed_) {
      pending_[i] = true;
      if (band_ && inBand(rowOf(i))) ++pendingInBand_;
    }
  }

  void paint(const Plan& plan, std::optional<bool> shownVisible) {
    if (!wanted_.cursorVisible && shownVisible != false) out_ += "\x1b[?25l";
    for (std::size_t k = 0; k < plan.passes.size(); ++k) {
      const Pass& pass = passes_[plan.passes[k]];
      const bool firstOnItsBackground =
          std::none_of(plan.passes.begin(),
                       plan.passes.begin() + static_cast<std::ptrdiff_t>(k),
                       [&](std::size_t p) {
                         return passes_[p].background == pass.background;
                       });
      std::vector<Run> runs = runsOf(pass, firstOnItsBackground);
      if (runs.empty()) continue;
      setColours(pass);
      if (plan.runOrders[k] == RunOrder::rightToLeft) {
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
          return a.row != b.row ? a.row < b.row : a.first > b.first;
        });
      }
      std::vector<bool> done(runs.size(), false);
      for (std::size_t left = runs.size(); left > 0; --left) {
        const std::size_t next = pickRun(runs, done, plan.runOrders[k]);
        done[next] = true;
        moveTo({runs[next].row, runs[next].first});
        for (int col = runs[next].first; col <= runs[next].last; ++col) {
          put(runs[next].row, col);
        }
        // The margins go as soon as the band is painted: resetting them
        // homes the cursor, and what is left may be close to home.
        if (marginsSet_ && pendingInBand_ == 0) resetMargins();
      }
    }
    // `base` counts on the scroll even if nothing in the band needed paint.
    if (band_ && !scrolled_) scroll();
    if (marginsSet_) resetMargins();
    if (wanted_.cursorVisible) {
      moveTo(wanted_.cursor);
      if (shownVisible != true) out_ += "\x1b[?25h";
    }
  }

  const std::string& bytes() const { return out_; }

  // The terminal's state after the bytes, all but its picture.
  TerminalState ending() const {
    TerminalState state{
        {}, foreground_, background_, std::nullopt, wanted_.cursorVisible};
    if (cursor_.row && cursor_.col) {
      state.cursor = Position{*cursor_.row, *cursor_.col};
    }
    return state;
  }

 private:
  // After the last column is written the row is certain (autowrap is off)
  // but terminals differ on the column.
  struct Cursor {
    std::optional<int> row;
    std::optional<int> col;
  };

  int rowOf(std::size_t i) const {
    return static_cast<int>(i) / wanted_.width + 1;
  }
  std::size_t indexOf(int row, int col) const {
    return static_cast<std::size_t>((row - 1) * wanted_.width + col - 1);
  }
  bool inBand(int row) const {
    return row >= band_->top && row <= band_->bottom;
  }
  bool canDraw(const Pass& pass, const ShownCell& cell) const {
    return cell.background == pass.background &&
           (isBlank(cell) || cell.foreground == pass.foreground);
  }

  // The stretches of pending cells the pass can draw that hold one of its
  // glyphs: the first pass to reach a blank beside glyphs paints it, in
  // the same run. Blanks with no pending glyph beside them go with the
  // first pass on their background.
  std::vector<Run> runsOf(const Pass& pass, bool firstOnItsBackground) const {
    auto pendingGlyph = [&](std::size_t i, int row) {
      const ShownCell& cell = wanted_.cells[i];
      return rowOf(i) == row && pending_[i] && !isBlank(cell) &&
             cell.background == pass.background;
    };
    std::vector<Run> runs;
    for (std::size_t n = 0; n < changed_.size(); ++n) {
      const std::size_t first = changed_[n];
      if (!pending_[first] || !canDraw(pass, wanted_.cells[first])) continue;
      const int row = rowOf(first);
      bool glyph = !isBlank(wanted_.cells[first]);
      std::size_t last = first;
      while (n + 1 < changed_.size() && changed_[n + 1] == last + 1 &&
             rowOf(last + 1) == row && pending_[last + 1] &&
             canDraw(pass, wanted_.cells[last + 1])) {
        last = changed_[++n];
        glyph = glyph || !isBlank(wanted_.cells[last]);
      }
      const bool loose =
          !(first > 0 && pendingGlyph(first - 1, row)) &&
          !(last + 1 < wanted_.cells.size() && pendingGlyph(last + 1, row));
      if (glyph || (firstOnItsBackground && loose)) {
        const int col = static_cast<int>(first) % wanted_.width + 1;
        runs.push_back({row, col, col + static_cast<int>(last - first)});
      }
    }
    return runs;
  }

  std::size_t pickRun(const std::vector<Run>& runs,
                      const std::vector<bool>& done, RunOrder order) {
    // Before the scroll only rows outside the band can be painted; the
    // scroll waits for the first run that needs it.
    auto allowed = [&](std::size_t r) {
      return !done[r] && (!band_ || scrolled_ || !inBand(runs[r].row));
    };
    auto firstAllowed = [&] {
      std::size_t r = 0;
      while (r < runs.size() && !allowed(r))
        ++r;
      return r;
    };
    std::size_t best = firstAllowed();
    if (best == runs.size()) {
      scroll();
      best = firstAllowed();
    }
    if (order == RunOrder::rightToLeft || !cursor_.row) return best;
    // The nearest run is on the cursor's row or close to it (one further
    // off takes a cursor position, which costs much the same for any):
    // the first run of the row, or one either side of the cursor's column.
    std::size_t bestCost =
        cheapestMove({runs[best].row, runs[best].first}).bytes.size();
    auto consider = [&](std::size_t r) {
      if (r >= runs.size() || !allowed(r)) return;
      const std::size_t cost =
          cheapestMove({runs[r].row, runs[r].first}).bytes.size();
      if (cost < bestCost || (cost == bestCost && r < best)) {
        best = r;
        bestCost = cost;
      }
    };
    auto indexOfRun = [&](int row, int col) {
      return static_cast<std::size_t>(
          std::lower_bound(runs.begin(), runs.end(), Position{row, col},
                           [](const Run& run, Position at) {
                             return run.row != at.row ? run.row < at.row
                                                      : run.first < at.col;
                           }) -
          runs.begin());
    };
    const int col = cursor_.col.value_or(wanted_.width + 1);
    for (int row = *cursor_.row - 1; row <= *cursor_.row + 2; ++row) {
      const std::size_t rowStart = indexOfRun(row, 1);
      const std::size_t rowEnd = indexOfRun(row + 1, 1);
      const std::size_t at = indexOfRun(row, col);
      std::size_t r = rowStart;
      while (r < rowEnd && done[r])
        ++r;
      consider(r < rowEnd ? r : runs.size());
      r = at;
      while (r < rowEnd && done[r])
        ++r;
      consider(r < rowEnd ? r : runs.size());
      r = at;
      while (r > rowStart && done[r - 1])
        --r;
      consider(r > rowStart ? r - 1 : runs.size());
    }
    return best;
  }

  // Writes the cell as it should be; the colours are already right.
  void put(int row, int col) {
    const std::size_t i = indexOf(row, col);
    out_ += glyphBytes(wanted_.cells[i].glyph);
    if (pending_[i] && band_ && inBand(row)) --pendingInBand_;
    pending_[i] = false;
    cursor_.col = col == wanted_.width ? std::nullopt : std::optional(col + 1);
  }

  void setColours(const Pass& pass) {
    std::string parameters;
    if (!attributesKnown_) {
      // Bold, underline and the like may be on from before: reset them
      // once, and with them both colours.
      parameters = "0;";
      foreground_.reset();
      background_.reset();
      attributesKnown_ = true;
    }
    if (pass.foreground && foreground_ != pass.foreground) {
      parameters += colourParameters(38, *pass.foreground) + ";";
      foreground_ = pass.foreground;
    }
    if (background_ != pass.background) {
      parameters += colourParameters(48, pass.background) + ";";
      background_ = pass.background;
    }
    if (!parameters.empty()) {
      parameters.back() = 'm';  // in place of the last separator
      out_ += "\x1b[" + parameters;
    }
  }

  // The shortest way along the current row from `from` to `col`.
  static std::string alongRow(std::optional<int> from, int col) {
    if (from == col) return "";
    std::string best = csiCount(col, 'G');
    auto consider = [&best](std::string bytes) {
      if (bytes.size() < best.size()) best = std::move(bytes);
    };
    consider(col == 1 ? "\r" : "\r" + csiCount(col - 1, 'C'));
    if (from && col > *from) consider(csiCount(col - *from, 'C'));
    if (from && col < *from) {
      consider(csiCount(*from - col, 'D'));
      consider(std::string(static_cast<std::size_t>(*from - col), '\b'));
    }
    return best;
  }

  // The cells from the cursor up to `col` on its row, if the current
  // colours draw each of them as it should be.
  std::optional<std::string> rewrite(int col) const {
    if (!attributesKnown_ || !cursor_.col || *cursor_.col >= col ||
        *cursor_.col + longestRewrite < col) {
      return std::nullopt;
    }
    std::string bytes;
    for (int c = *cursor_.col; c < col; ++c) {
      const ShownCell& cell = wanted_.cells[indexOf(*cursor_.row, c)];
      if (!cell.known || cell.background != background_ ||
          (!isBlank(cell) && cell.foreground != foreground_)) {
        return std::nullopt;
      }
      bytes += glyphBytes(cell.glyph);
    }
    return bytes;
  }

  struct Move {
    std::string bytes;
    bool rewrites = false;  // the bytes are the cells in between
  };

  Move cheapestMove(Position to) const {
    Move best{cursorPosition(to)};
    if (!cursor_.row) return best;
    const int row = *cursor_.row;
    auto consider = [&best](std::string bytes, bool rewrites = false) {
      if (bytes.size() < best.bytes.size()) best = {std::move(bytes), rewrites};
    };
    if (row == to.row) {
      consider(alongRow(cursor_.col, to.col));
      if (auto cells = rewrite(to.col)) consider(*cells, true);
    } else if (to.row > row ? row > marginBottom_ || to.row <= marginBottom_
                            : row < marginTop_ || to.row >= marginTop_) {
      // Cursor up and down stop at a margin they start inside of.
      consider(csiCount(std::abs(to.row - row), to.row > row ? 'B' : 'A') +
               alongRow(cursor_.col, to.col));
    }
    // Line feeds, from column 1 only: there they mean the same whether or
    // not the terminal's newline mode adds a carriage return. At the
    // bottom margin one would scroll, on the last row do nothing.
    bool feedsMove = to.row > row;
    for (int r = row; r < to.row; ++r) {
      feedsMove = feedsMove && r != marginBottom_ && r != wanted_.height;
    }
    if (feedsMove) {
      consider((cursor_.col == 1 ? "" : "\r") +
               std::string(static_cast<std::size_t>(to.row - row), '\n') +
               alongRow(1, to.col));
    }
    return best;
  }

  void moveTo(Position to) {
    const Move move = cheapestMove(to);
    if (move.rewrites) {
      for (int col = *cursor_.col; col < to.col; ++col)
        put(to.row, col);
    } else {
      out_ += move.bytes;
      cursor_ = {to.row, to.col};
    }
  }

  // Line feeds at the bottom margin move the band up, reverse index at
  // the top margin moves it down (the Linux console has neither SU nor
  // SD). A band of the whole screen needs no margins.
  void scroll() {
    const Band band = *band_;
    if (band.top != 1 || band.bottom != wanted_.height) {
      out_ +=
          "\x1b[" + (band.top == 1 ? "" : std::to_string(band.top)) +
          (band.bottom == wanted_.height ? ""
                                         : ";" + std::to_string(band.bottom)) +
          "r";
      cursor_ = {1, 1};  // setting the margins homes the cursor
      marginsSet_ = true;
      marginTop_ = band.top;
      marginBottom_ = band.bottom;
    }
    moveTo({band.shift > 0 ? band.bottom : band.top, 1});
    for (int n = 0; n < std::abs(band.shift); ++n) {
      out_ += band.shift > 0 ? "\n" : "\x1bM";
    }
    scrolled_ = true;
  }

  void resetMargins() {
    out_ += "\x1b[r";
    cursor_ = {1, 1};  // so does resetting them
    marginsSet_ = false;
    marginTop_ = 1;
    marginBottom_ = wanted_.height;
  }

  const Picture& wanted_;
  const std::vector<std::size_t>& changed_;
  const std::vector<Pass>& passes_;
  std::optional<Band> band_;
  std::vector<bool> pending_;
  int pendingInBand_ = 0;
  std::string out_;
  Cursor cursor_;
  std::optional<Rgb> foreground_;
  std::optional<Rgb> background_;
  bool attributesKnown_;  // none is set but the two colours
  bool scrolled_ = false;
  bool marginsSet_ = false;
  int marginTop_ = 1;
  int marginBottom_;
};

// The bands whose scroll would save the most changed cells, best first:
// for each shift, the stretch of rows it would put right that saves most.
std::vector<Band> bandsWorthTrying(const Picture& shown,
                                   const Picture& wanted) {
  constexpr std::size_t tried = 3;
  const int height = wanted.height;
  auto rowsLookAlike = [&](int row, int shownRow) {
    for (int col = 1; col <= wanted.width; ++col) {
      if (!looksLike(wanted.at({row, col}), shown.at({shownRow, col}))) {
        return false;
      }
    }
    return true;
  };
  std::vector<int> changedInRow(static_cast<std::size_t>(height) + 1, 0);
  for (int row = 1; row <= height; ++row) {
    for (int col = 1; col <= wanted.width; ++col) {
      if (!looksLike(shown.at({row, col}), wanted.at({row, col}))) {
        ++changedInRow[static_cast<std::size_t>(row)];
      }
    }
  }
  std::vector<std::pair<int, Band>> bands;  // cells saved, band
  for (int shift = 1 - height; shift < height; ++shift) {
    std::pair<int, Band> best{0, {}};
    int first = 0;  // of the stretch of rows the shift puts right, or 0
    int saved = 0;
    for (int row = 1; row <= height + 1 && shift != 0; ++row) {
      const int from = row + shift;
      if (row <= height && from >= 1 && from <= height &&
          rowsLookAlike(row, from)) {
        if (first == 0) first = row;
        saved += changedInRow[static_cast<std::size_t>(row)];
        continue;
      }
      if (saved > best.first) {
        best = {
            saved, shift > 0 ? Band{first,         row - 1 + shift, shift}
                             : Band{first + shift, row - 1,         shift}
        };
      }
      first = 0;
      saved = 0;
    }
    if (best.first > 0) bands.push_back(best);
  }
  std::stable_sort(
      bands.begin(), bands.end(),
      [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Band> result;
  for (std::size_t k = 0; k < bands.size() && k < tried; ++k) {
    result.push_back(bands[k].second);
  }
  return result;
}

// The passes the changed cells need, in the order their colours appear.
std::vector<Pass> passesFor(const Picture& wanted,
                            const std::vector<std::size_t>& changed) {
  std::vector<Pass> passes;
  for (const bool blanks : {false, true}) {
    for (std::size_t i : changed) {
      const ShownCell& cell = wanted.cells[i];
      if (isBlank(cell) != blanks) continue;
      const bool covered =
          std::any_of(passes.begin(), passes.end(), [&](const Pass& p) {
            return p.background == cell.background &&
                   (blanks || p.foreground == cell.foreground);
          });
      if (!covered) {
        passes.push_back(
            {blanks ? std::nullopt : std::optional(cell.foreground),
             cell.background});
      }
    }
  }
  return passes;
}

// For a small change: every order of up to four passes (else each pass
// first, the rest as they appear) and every choice of run orders for up
// to three. A big change (a jump, a first frame) gains little from more
// than each pass first.
std::vector<Plan> plansFor(std::size_t passCount, bool thorough) {
  std::vector<std::size_t> order(passCount);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<std::vector<std::size_t>> orders{order};
  if (thorough && passCount <= 4) {
    while (std::next_permutation(order.begin(), order.end())) {
      orders.push_back(order);
    }
  } else {
    for (std::size_t first = 1; first < passCount; ++first) {
      std::vector<std::size_t> passes{first};
      for (std::size_t p : order) {
        if (p != first) passes.push_back(p);
      }
      orders.push_back(passes);
    }
  }
  const std::size_t runOrderSets =
      thorough && passCount <= 3 ? std::size_t{1} << passCount : 1;
  std::vector<Plan> plans;
  for (const auto& passes : orders) {
    for (std::size_t set = 0; set < runOrderSets; ++set) {
      std::vector<RunOrder> runOrders;
      for (std::size_t k = 0; k < passCount; ++k) {
        runOrders.push_back((set >> k) & 1 ? RunOrder::rightToLeft
                                           : RunOrder::nearest);
      }
      plans.push_back({passes, runOrders});
    }
  }
  return plans;
}

}  // namespace

TerminalState TerminalState::unknown(int width, int height) {
  return {Picture::unknown(width, height), std::nullopt, std::nullopt,
          std::nullopt, std::nullopt};
}

// Plans differ in whether to scroll a band of rows that moved, in the
// order of the colour passes and in how each pass orders its runs. Ties
// keep the earlier plan: no scroll before a scroll.
Rendered render(const TerminalState& shown, const Picture& wanted) {
  // Up to this many changed cells every plan is tried: a few milliseconds.
  constexpr std::size_t thoroughUpTo = 400;
  const bool sameSize = shown.picture.width == wanted.width &&
                        shown.picture.height == wanted.height &&
                        shown.picture.cells.size() == wanted.cells.size();
  const TerminalState start =
      sameSize ? shown : TerminalState::unknown(wanted.width, wanted.height);

  struct Candidate {
    std::optional<Band> band;
    Picture base;
    std::vector<std::size_t> changed;
    std::vector<Pass> passes;
  };
  std::vector<Candidate> candidates;
  std::vector<std::optional<Band>> bands{std::nullopt};
  for (const Band& band : bandsWorthTrying(start.picture, wanted)) {
    bands.emplace_back(band);
  }
  for (const std::optional<Band>& band : bands) {
    Candidate c{
        band, band ? scrolled(start.picture, *band) : start.picture, {}, {}};
    for (std::size_t i = 0; i < wanted.cells.size(); ++i) {
      if (wanted.cells[i].known &&
          !looksLike(c.base.cells[i], wanted.cells[i])) {
        c.changed.push_back(i);
      }
    }
    // A scroll that leaves as much to paint cannot pay for itself.
    if (band && c.changed.size() >= candidates.front().changed.size()) continue;
    c.passes = passesFor(wanted, c.changed);
    candidates.push_back(std::move(c));
  }

  std::string bestBytes;
  std::optional<TerminalState> best;  // the state after them
  const Candidate* winner = nullptr;
  for (const Candidate& c : candidates) {
    for (const Plan& plan :
         plansFor(c.passes.size(), c.changed.size() <= thoroughUpTo)) {
      Frame frame(start, wanted, c.changed, c.passes, c.band);
      frame.paint(plan, start.cursorVisible);
      if (!best || frame.bytes().size() < bestBytes.size()) {
        bestBytes = frame.bytes();
        best = frame.ending();
        winner = &c;
      }
    }
  }
  best->picture = wanted;
  for (std::size_t i = 0; i < wanted.cells.size(); ++i) {
    if (!wanted.cells[i].known) best->picture.cells[i] = winner->base.cells[i];
  }
  if (bestBytes.empty()) return {"", *best};
  return {"\x1b[?2026h" + bestBytes + "\x1b[?2026l", *best};
}

}  // namespace console
