// The renderer: the difference between two pictures as the fewest bytes.
// Each frame is planned several ways and the shortest plan wins (render()
// at the end says how plans differ); a plan paints in colour passes, so
// that each colour is set once per frame.
#include "console/terminal/renderer.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal/utf8.hpp"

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

// A colour's three bytes as one number.
inline std::uint32_t colourBits(const Rgb& colour) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &colour, sizeof colour);
  return bits;
}

inline bool isBlank(const ShownCell& cell) {
  return cell.glyph == U' ';
}

// Whether the terminal shows `a` as `b`; a blank's foreground never shows.
inline bool looksLike(const ShownCell& a, const ShownCell& b) {
  if (a.glyph != b.glyph || !a.known || !b.known) return false;
  return a.background == b.background &&
         (isBlank(a) || a.foreground == b.foreground);
}

int decimalLength(int n) {
  int length = 1;
  for (; n >= 10; n /= 10)
    ++length;
  return length;
}

// Where a plan's bytes go: kept, for the plan that wins, or only counted,
// for the many that are weighed against each other.
class Output {
 public:
  explicit Output(bool keep) : keep_(keep) {}

  Output& operator+=(std::string_view bytes) {
    size_ += bytes.size();
    if (keep_) bytes_ += bytes;
    return *this;
  }
  Output& operator+=(char byte) {
    ++size_;
    if (keep_) bytes_ += byte;
    return *this;
  }
  void append(std::size_t count, char byte) {
    size_ += count;
    if (keep_) bytes_.append(count, byte);
  }
  void appendDecimal(int n) {
    if (!keep_) {
      size_ += static_cast<std::size_t>(decimalLength(n));
      return;
    }
    char digits[12];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    *this += std::string_view(digits, static_cast<std::size_t>(end - digits));
  }
  void appendGlyph(char32_t glyph, int length) {
    size_ += static_cast<std::size_t>(length);
    if (keep_) appendUtf8(bytes_, glyph);
  }

  std::size_t size() const { return size_; }
  const std::string& bytes() const { return bytes_; }

 private:
  bool keep_;
  std::size_t size_ = 0;
  std::string bytes_;
};

void appendDecimal(Output& out, int n) {
  out.appendDecimal(n);
}

// ESC [ with a parameter that is left out where it is the default 1.
int csiCountLength(int n) {
  return 3 + (n == 1 ? 0 : decimalLength(n));
}

void appendCsiCount(Output& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) appendDecimal(out, n);
  out += final;
}

int cursorPositionLength(Position to) {
  return 3 + (to.row == 1 ? 0 : decimalLength(to.row)) +
         (to.col == 1 ? 0 : 1 + decimalLength(to.col));
}

void appendCursorPosition(Output& out, Position to) {
  out += "\x1b[";
  if (to.row != 1) appendDecimal(out, to.row);
  if (to.col != 1) {
    out += ';';
    appendDecimal(out, to.col);
  }
  out += 'H';
}

// A control character, or what UTF-8 cannot carry, would act on the
// terminal rather than show: it shows as the replacement character.
char32_t shownGlyph(char32_t glyph) {
  const bool control = glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0);
  const bool invalid = (glyph >= 0xD800 && glyph < 0xE000) || glyph > 0x10FFFF;
  return control || invalid ? U'\uFFFD' : glyph;
}

int glyphLength(char32_t glyph) {
  const char32_t c = shownGlyph(glyph);
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Which row of what the terminal showed is at `row` once the band (if any)
// has scrolled; none for a row that came in, whose cells are unknown, as
// terminals fill them with different colours.
std::optional<int> rowAfterScroll(const std::optional<Band>& band, int row) {
  if (!band || row < band->top || row > band->bottom) return row;
  const int from = row + band->shift;
  if (from < band->top || from > band->bottom) return std::nullopt;
  return from;
}

// One way of taking the terminal to `wanted` from what it shows once the
// band (if any) has scrolled, in which the `changed` cells differ.
class Frame {
 public:
  Frame(const TerminalState& start, const Picture& wanted,
        const std::vector<std::size_t>& changed,
        const std::vector<Pass>& passes, std::optional<Band> band, bool keep)
      : out_(keep),
        wanted_(&wanted),
        changed_(&changed),
        passes_(&passes),
        band_(band),
        pending_(wanted.cells.size(), 0),
        foreground_(start.foreground),
        background_(start.background),
        attributesKnown_(start.foreground && start.background),
        marginBottom_(wanted.height) {
    if (start.cursor) cursor_ = {start.cursor->row, start.cursor->col};
    for (std::size_t i : *changed_) {
      pending_[i] = 1;
      if (band_ && inBand(rowOf(i))) ++pendingInBand_;
    }
  }

  void begin(std::optional<bool> shownVisible) {
    if (!wanted_->cursorVisible && shownVisible != false) out_ += "\x1b[?25l";
  }

  // Paints one pass, unless the bytes grow beyond `limit` (the best plan
  // so far): then it stops, and aborted() says so.
  void paintPass(std::size_t passIndex, bool firstOnItsBackground,
                 RunOrder order, std::size_t limit) {
    const Pass& pass = (*passes_)[passIndex];
    std::vector<Run> runs = runsOf(pass, firstOnItsBackground);
    lastPassRuns_ = runs.size();
    if (runs.empty()) return;
    setColours(pass);
    if (order == RunOrder::rightToLeft) {
      std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        return a.row != b.row ? a.row < b.row : a.first > b.first;
      });
    }
    std::vector<bool> done(runs.size(), false);
    for (std::size_t left = runs.size(); left > 0; --left) {
      const std::size_t next = pickRun(runs, done, order);
      done[next] = true;
      moveTo({runs[next].row, runs[next].first});
      for (int col = runs[next].first; col <= runs[next].last; ++col) {
        put(runs[next].row, col);
      }
      // The margins go as soon as the band is painted: resetting them
      // homes the cursor, and what is left may be close to home.
      if (marginsSet_ && pendingInBand_ == 0) resetMargins();
      if (out_.size() > limit) {
        aborted_ = true;
        return;
      }
    }
  }

  void finish(std::optional<bool> shownVisible) {
    // The diff counted on the scroll even if nothing in the band needed
    // paint.
    if (band_ && !scrolled_) scroll();
    if (marginsSet_) resetMargins();
    if (wanted_->cursorVisible) {
      moveTo(wanted_->cursor);
      if (shownVisible != true) out_ += "\x1b[?25h";
    }
  }

  const std::string& bytes() const { return out_.bytes(); }
  std::size_t size() const { return out_.size(); }
  bool aborted() const { return aborted_; }
  // How many runs the last pass painted: with one or none, the order of
  // its runs cannot matter.
  std::size_t lastPassRuns() const { return lastPassRuns_; }

  // The terminal's state after the bytes, all but its picture.
  TerminalState ending() const {
    TerminalState state{
        {}, foreground_, background_, std::nullopt, wanted_->cursorVisible};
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
    return static_cast<int>(i) / wanted_->width + 1;
  }
  std::size_t indexOf(int row, int col) const {
    return static_cast<std::size_t>((row - 1) * wanted_->width + col - 1);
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
      const ShownCell& cell = wanted_->cells[i];
      return rowOf(i) == row && pending_[i] && !isBlank(cell) &&
             cell.background == pass.background;
    };
    std::vector<Run> runs;
    for (std::size_t n = 0; n < changed_->size(); ++n) {
      const std::size_t first = (*changed_)[n];
      if (!pending_[first] || !canDraw(pass, wanted_->cells[first])) continue;
      const int row = rowOf(first);
      bool glyph = !isBlank(wanted_->cells[first]);
      std::size_t last = first;
      while (n + 1 < changed_->size() && (*changed_)[n + 1] == last + 1 &&
             rowOf(last + 1) == row && pending_[last + 1] &&
             canDraw(pass, wanted_->cells[last + 1])) {
        last = (*changed_)[++n];
        glyph = glyph || !isBlank(wanted_->cells[last]);
      }
      const bool loose =
          !(first > 0 && pendingGlyph(first - 1, row)) &&
          !(last + 1 < wanted_->cells.size() && pendingGlyph(last + 1, row));
      if (glyph || (firstOnItsBackground && loose)) {
        const int col = static_cast<int>(first) % wanted_->width + 1;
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
    int bestCost = cheapestMove({runs[best].row, runs[best].first}).length;
    auto consider = [&](std::size_t r) {
      if (r >= runs.size() || !allowed(r)) return;
      const int cost = cheapestMove({runs[r].row, runs[r].first}).length;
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
    const int col = cursor_.col.value_or(wanted_->width + 1);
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
    const char32_t glyph = wanted_->cells[i].glyph;
    out_.appendGlyph(shownGlyph(glyph), glyphLength(glyph));
    if (pending_[i] && band_ && inBand(row)) --pendingInBand_;
    pending_[i] = 0;
    cursor_.col = col == wanted_->width ? std::nullopt : std::optional(col + 1);
  }

  // SGR for the pass's colours, only those the terminal does not have:
  // "CSI 38;2;r;g;b;48;2;r;g;b m", with a leading 0 once if attributes
  // such as bold may be on from before.
  void setColours(const Pass& pass) {
    const bool reset = !attributesKnown_;
    if (reset) {
      foreground_.reset();
      background_.reset();
      attributesKnown_ = true;
    }
    const bool setForeground =
        pass.foreground && foreground_ != pass.foreground;
    const bool setBackground = background_ != pass.background;
    if (!reset && !setForeground && !setBackground) return;
    out_ += "\x1b[";
    bool first = true;
    auto separate = [&] {
      if (!first) out_ += ';';
      first = false;
    };
    if (reset) {
      separate();
      out_ += '0';
    }
    auto colour = [&](std::string_view selector, Rgb rgb) {
      separate();
      out_ += selector;
      appendDecimal(out_, rgb.red);
      out_ += ';';
      appendDecimal(out_, rgb.green);
      out_ += ';';
      appendDecimal(out_, rgb.blue);
    };
    if (setForeground) {
      colour("38;2;", *pass.foreground);
      foreground_ = pass.foreground;
    }
    if (setBackground) {
      colour("48;2;", pass.background);
      background_ = pass.background;
    }
    out_ += 'm';
  }

  // A move along the cursor's row; costs are counted before any byte is
  // written, as many moves are weighed for each one made.
  struct RowMove {
    enum class Kind { stay, column, carriageReturn, forward, back, backspaces };
    Kind kind = Kind::stay;
    int count = 0;  // the column, or the columns to go (after CR, if any)
    int length = 0;
  };

  // The shortest way along the current row from `from` to `col`.
  static RowMove alongRow(std::optional<int> from, int col) {
    using Kind = RowMove::Kind;
    if (from == col) return {};
    RowMove best{Kind::column, col, csiCountLength(col)};
    auto consider = [&best](RowMove move) {
      if (move.length < best.length) best = move;
    };
    consider(col == 1 ? RowMove{Kind::carriageReturn, 0, 1}
                      : RowMove{Kind::carriageReturn, col - 1,
                                1 + csiCountLength(col - 1)});
    if (from && col > *from) {
      consider({Kind::forward, col - *from, csiCountLength(col - *from)});
    }
    if (from && col < *from) {
      consider({Kind::back, *from - col, csiCountLength(*from - col)});
      consider({Kind::backspaces, *from - col, *from - col});
    }
    return best;
  }

  static void append(Output& out, const RowMove& move) {
    using Kind = RowMove::Kind;
    switch (move.kind) {
      case Kind::stay:
        break;
      case Kind::column:
        appendCsiCount(out, move.count, 'G');
        break;
      case Kind::carriageReturn:
        out += '\r';
        if (move.count > 0) appendCsiCount(out, move.count, 'C');
        break;
      case Kind::forward:
        appendCsiCount(out, move.count, 'C');
        break;
      case Kind::back:
        appendCsiCount(out, move.count, 'D');
        break;
      case Kind::backspaces:
        out.append(static_cast<std::size_t>(move.count), '\b');
        break;
    }
  }

  // The length of the cells from the cursor up to `col` on its row, if the
  // current colours draw each of them as it should be.
  std::optional<int> rewriteLength(int col) const {
    if (!attributesKnown_ || !cursor_.col || *cursor_.col >= col ||
        *cursor_.col + longestRewrite < col) {
      return std::nullopt;
    }
    int length = 0;
    for (int c = *cursor_.col; c < col; ++c) {
      const ShownCell& cell = wanted_->cells[indexOf(*cursor_.row, c)];
      if (!cell.known || cell.background != background_ ||
          (!isBlank(cell) && cell.foreground != foreground_)) {
        return std::nullopt;
      }
      length += glyphLength(cell.glyph);
    }
    return length;
  }

  struct Move {
    enum class Kind { position, row, rewrite, vertical, feeds };
    Kind kind = Kind::position;
    int length = 0;
    RowMove along;  // after the vertical part, for row, vertical and feeds
    int rows = 0;   // up (negative) or down, for vertical and feeds
  };

  Move cheapestMove(Position to) const {
    using Kind = Move::Kind;
    Move best{Kind::position, cursorPositionLength(to), {}, 0};
    if (!cursor_.row) return best;
    const int row = *cursor_.row;
    auto consider = [&best](Move move) {
      if (move.length < best.length) best = move;
    };
    if (row == to.row) {
      const RowMove along = alongRow(cursor_.col, to.col);
      consider({Kind::row, along.length, along, 0});
      if (auto length = rewriteLength(to.col)) {
        consider({Kind::rewrite, *length, {}, 0});
      }
    } else if (to.row > row ? row > marginBottom_ || to.row <= marginBottom_
                            : row < marginTop_ || to.row >= marginTop_) {
      // Cursor up and down stop at a margin they start inside of.
      const RowMove along = alongRow(cursor_.col, to.col);
      consider({Kind::vertical,
                csiCountLength(std::abs(to.row - row)) + along.length, along,
                to.row - row});
    }
    // Line feeds, from column 1 only: there they mean the same whether or
    // not the terminal's newline mode adds a carriage return. At the
    // bottom margin one would scroll, on the last row do nothing.
    bool feedsMove = to.row > row;
    for (int r = row; r < to.row; ++r) {
      feedsMove = feedsMove && r != marginBottom_ && r != wanted_->height;
    }
    if (feedsMove) {
      const RowMove along = alongRow(1, to.col);
      consider({Kind::feeds,
                (cursor_.col == 1 ? 0 : 1) + (to.row - row) + along.length,
                along, to.row - row});
    }
    return best;
  }

  void moveTo(Position to) {
    using Kind = Move::Kind;
    const Move move = cheapestMove(to);
    switch (move.kind) {
      case Kind::position:
        appendCursorPosition(out_, to);
        break;
      case Kind::row:
        append(out_, move.along);
        break;
      case Kind::rewrite:
        for (int col = *cursor_.col; col < to.col; ++col)
          put(to.row, col);
        return;
      case Kind::vertical:
        appendCsiCount(out_, std::abs(move.rows), move.rows > 0 ? 'B' : 'A');
        append(out_, move.along);
        break;
      case Kind::feeds:
        if (cursor_.col != 1) out_ += '\r';
        out_.append(static_cast<std::size_t>(move.rows), '\n');
        append(out_, move.along);
        break;
    }
    cursor_ = {to.row, to.col};
  }

  // Line feeds at the bottom margin move the band up, reverse index at
  // the top margin moves it down (the Linux console has neither SU nor
  // SD). A band of the whole screen needs no margins.
  void scroll() {
    const Band band = *band_;
    if (band.top != 1 || band.bottom != wanted_->height) {
      out_ +=
          "\x1b[" + (band.top == 1 ? "" : std::to_string(band.top)) +
          (band.bottom == wanted_->height ? ""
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
    marginBottom_ = wanted_->height;
  }

  Output out_;
  const Picture* wanted_;
  const std::vector<std::size_t>* changed_;
  const std::vector<Pass>* passes_;
  std::optional<Band> band_;
  std::vector<std::uint8_t> pending_;  // one flag a cell: bytes copy fast
  int pendingInBand_ = 0;
  Cursor cursor_;
  std::optional<Rgb> foreground_;
  std::optional<Rgb> background_;
  bool attributesKnown_;  // none is set but the two colours
  bool scrolled_ = false;
  bool aborted_ = false;
  std::size_t lastPassRuns_ = 0;
  bool marginsSet_ = false;
  int marginTop_ = 1;
  int marginBottom_;
};

// The bands whose scroll would save the most changed cells, best first:
// for each shift, the stretch of rows it would put right that saves most.
std::vector<Band> bandsWorthTrying(const Picture& shown, const Picture& wanted,
                                   const std::vector<int>& changedInRow) {
  constexpr std::size_t tried = 3;
  const int height = wanted.height;
  // A row's hash over what shows of it, so that most pairs of rows are
  // told apart without comparing their cells; rows with unknown cells
  // look like nothing.
  const auto width = static_cast<std::size_t>(wanted.width);
  auto rowOf = [width](const Picture& picture, int row) {
    return &picture.cells[static_cast<std::size_t>(row - 1) * width];
  };
  auto rowHashes = [&](const Picture& picture) {
    std::vector<std::optional<std::uint64_t>> hashes(
        static_cast<std::size_t>(height) + 1);
    for (int row = 1; row <= height; ++row) {
      // Over the glyph and both colours (a blank's foreground is always
      // black); lossy, as equal hashes are checked cell by cell anyway.
      std::uint64_t hash = 14695981039346656037u;
      bool known = true;
      const ShownCell* cell = rowOf(picture, row);
      for (std::size_t col = 0; col < width && known; ++col, ++cell) {
        known = cell->known;
        const std::uint64_t key =
            cell->glyph ^ std::uint64_t{colourBits(cell->foreground)} << 21 ^
            std::uint64_t{colourBits(cell->background)} << 40;
        hash = (hash ^ key) * 1099511628211u;
      }
      if (known) hashes[static_cast<std::size_t>(row)] = hash;
    }
    return hashes;
  };
  const auto wantedHashes = rowHashes(wanted);
  const auto shownHashes = rowHashes(shown);
  auto rowsLookAlike = [&](int row, int shownRow) {
    const auto& a = wantedHashes[static_cast<std::size_t>(row)];
    const auto& b = shownHashes[static_cast<std::size_t>(shownRow)];
    if (!a || !b || *a != *b) return false;
    const ShownCell* want = rowOf(wanted, row);
    const ShownCell* had = rowOf(shown, shownRow);
    for (std::size_t col = 0; col < width; ++col) {
      if (!looksLike(want[col], had[col])) return false;
    }
    return true;
  };
  // Only shifts that bring some row to where it looks alike can help.
  std::vector<bool> shiftMatches(static_cast<std::size_t>(2 * height), false);
  for (int row = 1; row <= height; ++row) {
    const auto& a = wantedHashes[static_cast<std::size_t>(row)];
    if (!a || changedInRow[static_cast<std::size_t>(row)] == 0) continue;
    for (int from = 1; from <= height; ++from) {
      if (shownHashes[static_cast<std::size_t>(from)] == a) {
        shiftMatches[static_cast<std::size_t>(from - row) +
                     static_cast<std::size_t>(height)] = true;
      }
    }
  }
  std::vector<std::pair<int, Band>> bands;  // cells saved, band
  for (int shift = 1 - height; shift < height; ++shift) {
    if (!shiftMatches[static_cast<std::size_t>(shift) +
                      static_cast<std::size_t>(height)]) {
      continue;
    }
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
// first, the rest as they appear). A big change (a jump, a first frame)
// gains a few bytes at most from other orders than the natural one, and
// the pass in the colour the terminal already has, first.
std::vector<std::vector<std::size_t>> passOrders(
    std::size_t passCount, bool thorough,
    std::optional<std::size_t> carriedPass) {
  std::vector<std::size_t> order(passCount);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<std::vector<std::size_t>> orders{order};
  if (thorough && passCount <= 4) {
    while (std::next_permutation(order.begin(), order.end())) {
      // Setting a colour the terminal already has costs nothing: the
      // orders that do not start with it are not worth painting.
      if (!carriedPass || order.front() == *carriedPass) {
        orders.push_back(order);
      }
    }
  } else {
    for (std::size_t first = 1; first < passCount; ++first) {
      if (!thorough && first != carriedPass) continue;
      std::vector<std::size_t> passes{first};
      for (std::size_t p : order) {
        if (p != first) passes.push_back(p);
      }
      orders.push_back(passes);
    }
  }
  return orders;
}

bool firstOnItsBackground(const Plan& plan, std::size_t k,
                          const std::vector<Pass>& passes) {
  return std::none_of(
      plan.passes.begin(), plan.passes.begin() + static_cast<std::ptrdiff_t>(k),
      [&](std::size_t p) {
        return passes[p].background == passes[plan.passes[k]].background;
      });
}

// Paints the plan: its passes in order, each pass's runs in the plan's
// order for it.
Frame paintPlan(Frame frame, const Plan& plan, std::optional<bool> shownVisible,
                const std::vector<Pass>& passes) {
  frame.begin(shownVisible);
  for (std::size_t k = 0; k < plan.passes.size(); ++k) {
    frame.paintPass(plan.passes[k], firstOnItsBackground(plan, k, passes),
                    plan.runOrders[k], std::string::npos);
  }
  frame.finish(shownVisible);
  return frame;
}

// Weighs plans that share a pass order but differ in run orders, as a
// tree: a pass painted one way is painted on from there, so that common
// beginnings are painted once, and a beginning already longer than the
// best plan is given up with everything after it.
class PlanSearch {
 public:
  struct Found {
    std::size_t size;
    std::vector<std::size_t> rank;  // ties go to the lowest
    Plan plan;
  };

  PlanSearch(const std::vector<Pass>& passes, std::optional<bool> shownVisible,
             std::optional<Found>& best)
      : passes_(passes), shownVisible_(shownVisible), best_(best) {}

  // `rank` orders the plans among themselves; with `bothRunOrders` every
  // pass is tried both ways, else only nearest first.
  void search(Frame frame, Plan plan, std::vector<std::size_t> rank,
              bool bothRunOrders) {
    frame.begin(shownVisible_);
    plan.runOrders.assign(plan.passes.size(), RunOrder::nearest);
    explore(frame, plan, 0, rank, 0, bothRunOrders);
  }

 private:
  void explore(const Frame& frame, Plan& plan, std::size_t k,
               std::vector<std::size_t>& rank, std::size_t runOrderSet,
               bool bothRunOrders) {
    if (k == plan.passes.size()) {
      Frame done = frame;
      done.finish(shownVisible_);
      rank.push_back(runOrderSet);
      if (!best_ || done.size() < best_->size ||
          (done.size() == best_->size && rank < best_->rank)) {
        best_ = Found{done.size(), rank, plan};
      }
      rank.pop_back();
      return;
    }
    bool orderMatters = bothRunOrders;
    for (const RunOrder order : {RunOrder::nearest, RunOrder::rightToLeft}) {
      if (order == RunOrder::rightToLeft && !orderMatters) break;
      Frame next = frame;
      next.paintPass(plan.passes[k], firstOnItsBackground(plan, k, passes_),
                     order, best_ ? best_->size : std::string::npos);
      orderMatters = orderMatters && next.lastPassRuns() > 1;
      if (next.aborted()) continue;
      plan.runOrders[k] = order;
      const std::size_t bit = order == RunOrder::rightToLeft ? 1 : 0;
      explore(next, plan, k + 1, rank, runOrderSet | bit << k, bothRunOrders);
    }
    plan.runOrders[k] = RunOrder::nearest;
  }

  const std::vector<Pass>& passes_;
  std::optional<bool> shownVisible_;
  std::optional<Found>& best_;
};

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
    std::vector<std::size_t> changed;
    std::vector<Pass> passes;
  };
  std::vector<Candidate> candidates;
  if (sameSize && start.picture == wanted && start.cursorVisible &&
      *start.cursorVisible == wanted.cursorVisible &&
      (!wanted.cursorVisible || start.cursor == wanted.cursor)) {
    return {"", start};  // the terminal shows it already
  }
  const auto width = static_cast<std::size_t>(wanted.width);
  auto changedCells = [&](const std::optional<Band>& band) {
    std::vector<std::size_t> changed;
    for (int row = 1; row <= wanted.height; ++row) {
      const std::size_t first = static_cast<std::size_t>(row - 1) * width;
      const ShownCell* want = &wanted.cells[first];
      const std::optional<int> from = rowAfterScroll(band, row);
      const ShownCell* had =
          from ? &start.picture
                      .cells[static_cast<std::size_t>(*from - 1) * width]
               : nullptr;
      for (std::size_t col = 0; col < width; ++col) {
        if (want[col].known && (!had || !looksLike(had[col], want[col]))) {
          changed.push_back(first + col);
        }
      }
    }
    return changed;
  };
  candidates.push_back({std::nullopt, changedCells(std::nullopt), {}});
  std::vector<int> changedInRow(static_cast<std::size_t>(wanted.height) + 1, 0);
  for (std::size_t i : candidates.front().changed) {
    ++changedInRow[i / static_cast<std::size_t>(wanted.width) + 1];
  }
  for (const Band& band :
       bandsWorthTrying(start.picture, wanted, changedInRow)) {
    Candidate c{band, changedCells(band), {}};
    // A scroll that leaves as much to paint cannot pay for itself.
    if (c.changed.size() >= candidates.front().changed.size()) continue;
    candidates.push_back(std::move(c));
  }

  // Every changed cell costs at least its glyph: a candidate whose cells
  // alone outweigh the best plan so far is not worth planning. Cheap
  // candidates go first so that the others are cut short early; ties still
  // go to the earlier candidate and plan.
  std::vector<std::size_t> glyphBytes;
  for (const Candidate& c : candidates) {
    std::size_t bytes = 0;
    for (std::size_t i : c.changed) {
      bytes += static_cast<std::size_t>(glyphLength(wanted.cells[i].glyph));
    }
    glyphBytes.push_back(bytes);
  }
  std::vector<std::size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) {
                     return glyphBytes[a] < glyphBytes[b];
                   });

  // Plans are weighed by their length alone; only the winner is written.
  std::optional<PlanSearch::Found> best;
  for (std::size_t ci : order) {
    Candidate& c = candidates[ci];
    if (best && glyphBytes[ci] > best->size) continue;
    c.passes = passesFor(wanted, c.changed);
    std::optional<std::size_t> carriedPass;
    for (std::size_t p = 0; p < c.passes.size(); ++p) {
      if (c.passes[p].foreground &&
          c.passes[p].foreground == start.foreground) {
        carriedPass = p;
      }
    }
    const bool thorough = c.changed.size() <= thoroughUpTo;
    const auto orders = passOrders(c.passes.size(), thorough, carriedPass);
    PlanSearch search(c.passes, start.cursorVisible, best);
    for (std::size_t pi = 0; pi < orders.size(); ++pi) {
      search.search(Frame(start, wanted, c.changed, c.passes, c.band, false),
                    Plan{orders[pi], {}}, {ci, pi},
                    thorough && c.passes.size() <= 3);
    }
  }
  const Candidate* winner = &candidates[best->rank.front()];
  const Frame frame = paintPlan(
      Frame(start, wanted, winner->changed, winner->passes, winner->band, true),
      best->plan, start.cursorVisible, winner->passes);
  const std::string& bestBytes = frame.bytes();
  TerminalState after = frame.ending();
  after.picture = wanted;
  for (std::size_t i = 0; i < wanted.cells.size(); ++i) {
    if (wanted.cells[i].known) continue;
    const int row = static_cast<int>(i / width) + 1;
    const std::optional<int> from = rowAfterScroll(winner->band, row);
    after.picture.cells[i] =
        from ? start.picture.cells[static_cast<std::size_t>(*from - 1) * width +
                                   i % width]
             : ShownCell{U' ', {}, {}, false};
  }
  if (bestBytes.empty()) return {"", std::move(after)};
  return {"\x1b[?2026h" + bestBytes + "\x1b[?2026l", std::move(after)};
}

}  // namespace console
