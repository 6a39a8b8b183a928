/*
 * Replays a program's output bytes onto a grid of characters, so that the text left on the screen
 * can be read back. feed() passes the bytes one by one through a state machine whose state
 * outlives the call, so a sequence or a UTF-8 character may be split between two chunks. Printable
 * text ends in print(), and a finished CSI sequence in runCsi(), which moves the cursor, erases or
 * scrolls. Both act on the grid that onAlternate_ selects, while cursor, margins and saved
 * position are shared by the two grids. Positions are 0-based inside and 1-based in text() and in
 * the sequences.
 */
#include "bench/screen_model.hpp"

#include <algorithm>
#include <cstdlib>

#include "console/output/utf8.hpp"

namespace bench {

using console::appendUtf8;

namespace {

constexpr unsigned char esc = 0x1B;
constexpr unsigned char bel = 0x07;

}  // namespace

ScreenModel::ScreenModel(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      main_(static_cast<std::size_t>(rows),
            std::u32string(static_cast<std::size_t>(columns), U' ')),
      alternate_(main_),
      marginBottom_(rows - 1) {}

// A row off the screen gives an empty string, and columns off the screen are skipped, so the
// result can hold fewer cells than asked: with 80 columns, column 78 and width 10 give three.
std::string ScreenModel::text(int row, int column, int width) const {
  const Grid& grid = onAlternate_ ? alternate_ : main_;
  std::string out;
  if (row < 1 || row > rows_) return out;
  const std::u32string& line = grid[static_cast<std::size_t>(row - 1)];
  for (int c = column; c < column + width && c <= columns_; ++c) {
    if (c >= 1) appendUtf8(out, line[static_cast<std::size_t>(c - 1)]);
  }
  return out;
}

void ScreenModel::feed(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // CAN and SUB end any sequence; ESC starts a new one, except inside
    // a string, where it may begin the string terminator.
    if (byte == 0x18 || byte == 0x1A) {
      state_ = State::ground;
      continue;
    }
    switch (state_) {
      case State::ground:
        ground(byte);
        break;
      case State::escape:
        escape(byte);
        break;
      case State::escapeArgument:  // the one byte after ESC ( and the like
        state_ = State::ground;
        break;
      case State::csi:
        csi(byte);
        break;
      case State::command:  // OSC, DCS, APC, PM: up to BEL or ESC backslash
        if (byte == bel) state_ = State::ground;
        if (byte == esc) state_ = State::commandEsc;
        break;
      case State::commandEsc:
        // An ESC not followed by a backslash was part of the string, which goes on.
        state_ = byte == '\\' ? State::ground : State::command;
        break;
    }
  }
}

void ScreenModel::ground(unsigned char byte) {
  if (utf8Remaining_ > 0 && (byte & 0xC0) == 0x80) {
    utf8Glyph_ = (utf8Glyph_ << 6) | (byte & 0x3F);
    if (--utf8Remaining_ == 0) print(utf8Glyph_);
    return;
  }
  // A character cut short is dropped, and the byte that cut it is handled in its own right.
  utf8Remaining_ = 0;
  if (byte >= 0xC0) {
    utf8Remaining_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    // Keeps the payload bits of the lead byte; each continuation byte then adds six. C3 A9 gives 3
    // here, then 3 << 6 | 0x29 = 0xE9.
    utf8Glyph_ = byte & (0x3F >> utf8Remaining_);
    return;
  }
  if (byte >= 0x80) return;  // a stray continuation byte
  if (byte >= 0x20 && byte != 0x7F) {
    print(byte);
    return;
  }
  switch (byte) {
    case esc:
      state_ = State::escape;
      break;
    case '\r':
      column_ = 0;
      wrapPending_ = false;
      break;
    case '\n':
    case '\v':
    case '\f':
      lineFeed();
      break;
    case '\b':
      if (column_ > 0) --column_;
      wrapPending_ = false;
      break;
    case '\t':
      // Tab stops lie every 8 columns, the last column standing in for one past the edge: with 80
      // columns, 75 leads to 79 and not 80.
      column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
      break;
    default:
      break;
  }
}

void ScreenModel::escape(unsigned char byte) {
  // Back to ground unless a case below expects more bytes.
  state_ = State::ground;
  switch (byte) {
    case '[':
      sequence_.clear();
      state_ = State::csi;
      break;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      state_ = State::command;
      break;
    case '(':
    case ')':
    case '*':
    case '+':
    case '#':
    case '%':
    case ' ':
      state_ = State::escapeArgument;
      break;
    case 'M':
      reverseIndex();
      break;
    case 'D':
      lineFeed();
      break;
    case 'E':
      lineFeed();
      column_ = 0;
      break;
    case '7':
      // CSI s and private mode 1049 save into this same slot, so the latest save wins.
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case '8':
      row_ = savedRow_;
      column_ = savedColumn_;
      wrapPending_ = false;
      break;
    // Replaces the whole object: grids, margins, saved cursor and parser state start afresh at the
    // same size.
    case 'c':
      *this = ScreenModel(columns_, rows_);
      break;
    default:  // ESC = and ESC > (keypad modes) and the rest
      break;
  }
}

void ScreenModel::csi(unsigned char byte) {
  if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::ground;
    runCsi(static_cast<char>(byte));
  } else if (byte >= 0x20 && byte <= 0x3F) {
    sequence_ += static_cast<char>(byte);
  } else if (byte == esc) {
    state_ = State::escape;
  } else if (byte < 0x20) {
    // ESC was taken above, so ground() leaves state_ alone here and the sequence carries on with
    // the next byte.
    ground(byte);  // C0 controls act inside a sequence too
  }
}

// Reads the index-th number between semicolons. A missing, empty or zero one gives the fallback:
// in "5;12" index 1 is 12, in ";7" index 0 is the fallback.
int ScreenModel::parameter(std::size_t index, int fallback) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = sequence_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  const int value = std::atoi(sequence_.c_str() + start);
  return value == 0 ? fallback : value;
}

void ScreenModel::runCsi(char final) {
  const char first = sequence_.empty() ? '\0' : sequence_[0];
  const bool hasIntermediate =
      std::any_of(sequence_.begin(), sequence_.end(),
                  [](char c) { return c >= 0x20 && c <= 0x2F; });
  if (hasIntermediate) return;  // DECSCUSR, DECSTR and the like
  if (first == '?') {
    if (final == 'h' || final == 'l') {
      std::size_t at = 1;
      // One sequence may switch several modes: "?7;1049" runs mode 7, then 1049. The search starts
      // at 1 to pass the question mark.
      while (at <= sequence_.size()) {
        runPrivateMode(std::atoi(sequence_.c_str() + at), final == 'h');
        at = sequence_.find(';', at);
        if (at == std::string::npos) break;
        ++at;
      }
    }
    return;
  }
  if (first == '>' || first == '<' || first == '=') return;

  Grid& grid = onAlternate_ ? alternate_ : main_;
  const int n = parameter(0, 1);
  switch (final) {
    case 'A':
      // The top margin stops the cursor unless it already stands above it. With marginTop_ 4,
      // going up 10 from row 6 ends at 4, but from row 2 at 0.
      row_ = std::max(row_ < marginTop_ ? 0 : marginTop_, row_ - n);
      break;
    case 'B':
      row_ =
          std::min(row_ > marginBottom_ ? rows_ - 1 : marginBottom_, row_ + n);
      break;
    case 'C':
      column_ += n;
      break;
    case 'D':
      column_ -= n;
      break;
    case 'E':
      row_ += n;
      column_ = 0;
      break;
    case 'F':
      row_ -= n;
      column_ = 0;
      break;
    case 'G':
    case '`':
      column_ = n - 1;
      break;
    case 'd':
      row_ = n - 1;
      break;
    case 'H':
    case 'f':
      row_ = n - 1;
      column_ = parameter(1, 1) - 1;
      break;
    case 'J': {
      // Read again with fallback 0, because n has turned a missing or zero mode into 1, which here
      // means erasing up to the cursor.
      const int mode = parameter(0, 0);
      clampCursor();
      if (mode == 0) {
        eraseCells(row_, column_, columns_ - 1);
        for (int r = row_ + 1; r < rows_; ++r)
          eraseCells(r, 0, columns_ - 1);
      } else if (mode == 1) {
        for (int r = 0; r < row_; ++r)
          eraseCells(r, 0, columns_ - 1);
        eraseCells(row_, 0, column_);
      } else {
        for (int r = 0; r < rows_; ++r)
          eraseCells(r, 0, columns_ - 1);
      }
      break;
    }
    case 'K': {
      const int mode = parameter(0, 0);
      clampCursor();
      if (mode == 0) eraseCells(row_, column_, columns_ - 1);
      if (mode == 1) eraseCells(row_, 0, column_);
      if (mode == 2) eraseCells(row_, 0, columns_ - 1);
      break;
    }
    case 'X':
      clampCursor();
      eraseCells(row_, column_, column_ + n - 1);
      break;
    case 'L':
      // Inserting lines scrolls the part from the cursor row to the bottom margin; rows above it
      // stay. With the cursor outside the margins no line moves.
      if (row_ >= marginTop_ && row_ <= marginBottom_) {
        scrollDown(row_, marginBottom_, n);
      }
      column_ = 0;
      break;
    case 'M':
      if (row_ >= marginTop_ && row_ <= marginBottom_) {
        scrollUp(row_, marginBottom_, n);
      }
      column_ = 0;
      break;
    case 'P':
    case '@': {
      clampCursor();
      std::u32string& line = grid[static_cast<std::size_t>(row_)];
      const auto at = static_cast<std::size_t>(column_);
      // Capped at the cells left in the line, so that it keeps columns_ cells, which print()
      // relies on for its indexing. At column 78 of 80, a count of 5 becomes 2.
      const auto count =
          std::min(static_cast<std::size_t>(n), line.size() - at);
      if (final == 'P') {
        line.erase(at, count);
        line.append(count, U' ');
      } else {
        line.insert(at, count, U' ');
        line.resize(static_cast<std::size_t>(columns_));
      }
      break;
    }
    case 'S':
      scrollUp(marginTop_, marginBottom_, n);
      break;
    case 'T':
      scrollDown(marginTop_, marginBottom_, n);
      break;
    case 'r': {
      const int top = parameter(0, 1) - 1;
      const int bottom = parameter(1, rows_) - 1;
      // A region needs at least two rows and must end on the screen, otherwise the old margins
      // stay. Without parameters this selects the full screen.
      if (top < bottom && bottom < rows_) {
        marginTop_ = top;
        marginBottom_ = bottom;
      }
      row_ = 0;
      column_ = 0;
      break;
    }
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case 'u':
      row_ = savedRow_;
      column_ = savedColumn_;
      break;
    default:  // SGR, window operations, reports asked for: nothing to keep
      break;
  }
  wrapPending_ = false;
  // The moves above may have left the grid; every later access by row_ and column_ needs them back
  // inside.
  clampCursor();
}

void ScreenModel::runPrivateMode(int mode, bool set) {
  switch (mode) {
    case 7:
      autowrap_ = set;
      break;
    case 47:
    case 1047:
    case 1049:
      // A repeated switch does nothing, so a second 1049 set neither overwrites the saved cursor
      // nor wipes what has been drawn.
      if (set == onAlternate_) break;
      if (mode == 1049 && set) {
        savedRow_ = row_;
        savedColumn_ = column_;
      }
      // Set before the erasing, since eraseCells() picks its grid by this flag. The main grid
      // keeps its text for the return.
      onAlternate_ = set;
      if (set) {
        for (int r = 0; r < rows_; ++r)
          eraseCells(r, 0, columns_ - 1);
      }
      if (mode == 1049 && !set) {
        row_ = savedRow_;
        column_ = savedColumn_;
      }
      break;
    default:
      break;
  }
}

void ScreenModel::print(char32_t glyph) {
  // The wrap waits for the next glyph: 80 glyphs fill an 80-column row without moving on, and the
  // 81st opens the next row. Without autowrap it overwrites the last column.
  if (wrapPending_ && autowrap_) {
    column_ = 0;
    lineFeed();
  }
  wrapPending_ = false;
  clampCursor();
  Grid& grid = onAlternate_ ? alternate_ : main_;
  grid[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] =
      glyph;
  if (column_ == columns_ - 1) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void ScreenModel::lineFeed() {
  wrapPending_ = false;
  // Only the bottom margin scrolls. Below it the cursor moves down to the last row and then stays
  // there.
  if (row_ == marginBottom_) {
    scrollUp(marginTop_, marginBottom_, 1);
  } else if (row_ < rows_ - 1) {
    ++row_;
  }
}

void ScreenModel::reverseIndex() {
  wrapPending_ = false;
  if (row_ == marginTop_) {
    scrollDown(marginTop_, marginBottom_, 1);
  } else if (row_ > 0) {
    --row_;
  }
}

// Both bounds are inclusive, and the cap keeps the rotation inside them. For rows 0 to 4 and a
// count of 2, rows 2 to 4 move to 0 to 2, and the old top rows, now 3 and 4, are blanked.
void ScreenModel::scrollUp(int top, int bottom, int count) {
  Grid& grid = onAlternate_ ? alternate_ : main_;
  count = std::min(count, bottom - top + 1);
  const auto first = grid.begin() + top;
  std::rotate(first, first + count, grid.begin() + bottom + 1);
  for (int r = bottom - count + 1; r <= bottom; ++r)
    eraseCells(r, 0, columns_ - 1);
}

// The mirror image: for rows 0 to 4 and a count of 2, rows 0 to 2 move to 2 to 4, and 0 and 1 are
// blanked.
void ScreenModel::scrollDown(int top, int bottom, int count) {
  Grid& grid = onAlternate_ ? alternate_ : main_;
  count = std::min(count, bottom - top + 1);
  const auto first = grid.begin() + top;
  const auto end = grid.begin() + bottom + 1;
  std::rotate(first, end - count, end);
  for (int r = top; r < top + count; ++r)
    eraseCells(r, 0, columns_ - 1);
}

// Clips the columns, both inclusive, but not the row, which the caller must keep on the screen.
void ScreenModel::eraseCells(int row, int from, int to) {
  Grid& grid = onAlternate_ ? alternate_ : main_;
  std::u32string& line = grid[static_cast<std::size_t>(row)];
  for (int c = std::max(0, from); c <= std::min(to, columns_ - 1); ++c)
    line[static_cast<std::size_t>(c)] = U' ';
}

void ScreenModel::clampCursor() {
  row_ = std::clamp(row_, 0, rows_ - 1);
  column_ = std::clamp(column_, 0, columns_ - 1);
}

}  // namespace bench
