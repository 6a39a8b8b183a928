#include "console/output/cursor_moves.hpp"

#include <charconv>
#include <cstdlib>

namespace console {

namespace {

int digits(int n) {
  if (n < 10) return 1;
  if (n < 100) return 2;
  int length = 3;
  for (n /= 1000; n > 0; n /= 10)
    ++length;
  return length;
}

int stepLength(const MoveStep& step) {
  switch (step.kind) {
    case '\r':
    case '\n':
    case '\b':
      return step.n;
    case 'H':  // ESC [ row ; col H
      return 3 + (step.n == 1 ? 0 : digits(step.n)) +
             (step.col == 1 ? 0 : 1 + digits(step.col));
    default:  // ESC [ n final
      return 3 + (step.n == 1 ? 0 : digits(step.n));
  }
}

void appendNumber(std::string& out, int n) {
  char text[12];
  const auto end = std::to_chars(text, text + sizeof text, n);
  out.append(text, end.ptr);
}

// The shortest way along the cursor's row from column `from` to `to`: CHA,
// CUF, CUB, backspaces, or a carriage return (and CUF from column 1).
struct AlongRow {
  char kind = 0;  // 0 when the cursor is there already
  int n = 0;
  int length = 0;
};

AlongRow alongRow(std::optional<int> from, int to) {
  if (from == to) return {};
  AlongRow best{'G', to, stepLength({'G', to})};
  auto consider = [&best](char kind, int n, int length) {
    if (length < best.length) best = {kind, n, length};
  };
  if (from && to > *from)
    consider('C', to - *from, stepLength({'C', to - *from}));
  if (from && to < *from) {
    consider('D', *from - to, stepLength({'D', *from - to}));
    consider('\b', *from - to, *from - to);
  }
  consider('\r', to - 1, 1 + (to == 1 ? 0 : stepLength({'C', to - 1})));
  return best;
}

void addAlong(CursorMove& move, const AlongRow& along) {
  if (along.kind == '\r') {
    move.then({'\r', 1});
    if (along.n > 0) move.then({'C', along.n});
  } else if (along.kind != 0) {
    move.then({along.kind, along.n});
  }
}

}  // namespace

CursorMove& CursorMove::then(MoveStep step) {
  steps[static_cast<std::size_t>(count++)] = step;
  length += stepLength(step);
  return *this;
}

CursorMove cheapestMove(const CursorState& cursor, Position to) {
  const MoveStep position{'H', to.row, to.col};
  CursorMove best = CursorMove{}.then(position);
  if (!cursor.row) return best;
  const int row = *cursor.row;
  if (row == to.row) {
    const AlongRow along = alongRow(cursor.col, to.col);
    if (along.length < best.length) {
      best = {};
      addAlong(best, along);
    }
    return best;
  }
  // Cursor up and down stop at a margin they start inside of.
  const bool reachable =
      to.row > row ? row > cursor.marginBottom || to.row <= cursor.marginBottom
                   : row < cursor.marginTop || to.row >= cursor.marginTop;
  if (reachable) {
    const MoveStep vertical{to.row > row ? 'B' : 'A', std::abs(to.row - row)};
    const AlongRow along = alongRow(cursor.col, to.col);
    if (stepLength(vertical) + along.length < best.length) {
      best = CursorMove{}.then(vertical);
      addAlong(best, along);
    }
  }
  // Line feeds, from column 1 only: there they mean the same whether or
  // not the terminal's newline mode adds a carriage return. At the bottom
  // margin one would scroll, on the last row do nothing.
  const int feeds = to.row - row;
  const int toColumnOne = cursor.col == 1 ? 0 : 1;
  bool feedsMove = feeds > 0 && toColumnOne + feeds < best.length;
  for (int r = row; feedsMove && r < to.row; ++r) {
    feedsMove = r != cursor.marginBottom && r != cursor.height;
  }
  if (feedsMove) {
    const AlongRow along = alongRow(1, to.col);
    if (toColumnOne + feeds + along.length < best.length) {
      best = {};
      if (toColumnOne) best.then({'\r', 1});
      best.then({'\n', feeds});
      addAlong(best, along);
    }
  }
  return best;
}

void appendMove(std::string& out, const CursorMove& move) {
  for (int i = 0; i < move.count; ++i) {
    const MoveStep& step = move.steps[static_cast<std::size_t>(i)];
    switch (step.kind) {
      case '\r':
      case '\n':
      case '\b':
        out.append(static_cast<std::size_t>(step.n), step.kind);
        break;
      default:
        out += "\x1b[";
        if (step.n != 1) appendNumber(out, step.n);
        if (step.kind == 'H' && step.col != 1) {
          out += ';';
          appendNumber(out, step.col);
        }
        out += step.kind;
    }
  }
}

}  // namespace console
