#pragma once
// Console operations at random, valid arguments only, for tests that check
// by effect what a terminal is made to show of any screen.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "console/screen.hpp"

namespace console::testing {

// With the two kinds of moving band the renderer should scroll: the
// screen's own scroll of rows 1-24, and a window of 18 lines redrawn one
// or a few lines on.
class RandomConsole {
 public:
  explicit RandomConsole(unsigned seed) : random_(seed) {}

  void step() {
    switch (pick(0, 11)) {
      case 0:
        if (pick(0, 5) == 0) {
          constexpr int modes[] = {0, 7, 9};
          screen_.setMode(modes[pick(0, 2)]);
        }
        break;
      case 1:
      case 2:
        screen_.setForeground(pick(0, 15));
        break;
      case 3:
        if (pick(0, 2) == 0) screen_.setPaletteEntry(pick(0, 15), pick(0, 63));
        break;
      case 4:
        screen_.moveCursor(
            {pick(1, screen_.rows()), pick(1, screen_.columns())});
        break;
      case 5:
        screen_.printText(text(pick(0, 90)));
        break;
      case 6:
        screen_.printLine(text(pick(0, 30)));
        break;
      case 7:
        screen_.moveCursor({pick(20, 25), 1});
        for (int n = pick(1, 3); n > 0; --n)
          screen_.printLine(text(pick(0, 80)));
        break;
      default:
        showWindow(top_ +
                   std::vector<int>{-17, -2, -1, 1, 1, 1, 2,
                                    17}[static_cast<std::size_t>(pick(0, 7))]);
    }
  }

  const Screen& screen() const { return screen_; }
  int pick(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random_);
  }

 private:
  // Bytes of any value: code page 437 has a glyph for each.
  std::string text(int length) {
    std::string bytes;
    const bool plain = pick(0, 1) == 0;  // mostly letters, like a document
    for (int i = 0; i < length; ++i) {
      bytes += static_cast<char>(plain ? pick(0, 4) == 0 ? ' ' : pick('a', 'z')
                                       : pick(0, 255));
    }
    return bytes;
  }

  // Rows 3-20 from document line `top`, as the viewer draws its window.
  void showWindow(int top) {
    top_ = std::clamp(top, 1, 50);
    const int width = screen_.columns() - 6;
    screen_.setForeground(pick(0, 3) == 0 ? pick(0, 15) : 4);
    for (int j = 0; j < 18; ++j) {
      const int line = top_ + j;
      std::mt19937 lineRandom(static_cast<unsigned>(line));
      std::string text;
      for (int i = 0; i < width; ++i) {
        text += static_cast<char>(
            lineRandom() % 5 == 0 ? ' ' : 'a' + lineRandom() % 26);
      }
      screen_.moveCursor({3 + j, 4});
      screen_.printText(text);
    }
  }

  std::mt19937 random_;
  Screen screen_;
  int top_ = 10;
};

}  // namespace console::testing
