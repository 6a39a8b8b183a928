#include "console/pixels/label_keys.hpp"

namespace console {

namespace {

bool isLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::optional<char> labelKeyAt(const Screen& screen, Position cell) {
  if (cell.row < 1 || cell.row > screen.rows() || cell.col < 1 ||
      cell.col > screen.columns()) {
    return std::nullopt;
  }
  auto at = [&](int col) { return screen.cellAt({cell.row, col}).character; };
  // The opening bracket at or before the cell, with no closing one
  // between, and the closing one at or after it.
  int open = cell.col;
  while (open >= 1 && at(open) != '<' && (open == cell.col || at(open) != '>'))
    --open;
  if (open < 1 || at(open) != '<') return std::nullopt;
  int close = cell.col;
  while (close <= screen.columns() && at(close) != '>' &&
         (close == cell.col || at(close) != '<'))
    ++close;
  if (close > screen.columns() || at(close) != '>') return std::nullopt;
  if (close - open < 2 || !isLetter(at(open + 1))) return std::nullopt;
  return static_cast<char>(at(open + 1) | 0x20);
}

}  // namespace console
