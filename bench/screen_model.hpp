#pragma once
// Just enough of a terminal to know which text the programs under
// measurement leave on the screen: cursor motion, erasing, scrolling
// margins, line insertion and deletion, the alternate screen and UTF-8
// text. Colours, modes and queries are parsed and ignored.

#include <string>
#include <string_view>
#include <vector>

namespace bench {

class ScreenModel {
 public:
  ScreenModel(int columns, int rows);

  void feed(std::string_view bytes);

  // The text of `width` cells of row `row` from column `column` (all 1-based),
  // as UTF-8, trailing blanks included.
  std::string text(int row, int column, int width) const;
  std::string rowText(int row) const { return text(row, 1, columns_); }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  enum class State { ground, escape, escapeArgument, csi, command, commandEsc };
  using Grid = std::vector<std::u32string>;

  void ground(unsigned char byte);
  void escape(unsigned char byte);
  void csi(unsigned char byte);
  void runCsi(char final);
  void runPrivateMode(int mode, bool set);
  void print(char32_t glyph);
  void lineFeed();
  void reverseIndex();
  void scrollUp(int top, int bottom, int count);
  void scrollDown(int top, int bottom, int count);
  void eraseCells(int row, int from, int to);
  void clampCursor();
  int parameter(std::size_t index, int fallback) const;

  int columns_;
  int rows_;
  Grid main_;
  Grid alternate_;
  bool onAlternate_ = false;
  int row_ = 0;  // 0-based
  int column_ = 0;
  bool wrapPending_ = false;
  bool autowrap_ = true;
  int marginTop_ = 0;
  int marginBottom_;
  int savedRow_ = 0;
  int savedColumn_ = 0;

  State state_ = State::ground;
  std::string sequence_;  // parameters and intermediates of a CSI
  char32_t utf8Glyph_ = 0;
  int utf8Remaining_ = 0;
};

}  // namespace bench
