#pragma once
// The navigation rules: how one key moves the document window.

#include "viewer/screen_layout.hpp"

namespace viewer {

inline constexpr int pageStep = 17;
// The top line of the last screenful: 120.
inline constexpr int lastTop = lineCount - windowRows + 1;

struct Key {
  char keyCode;   // the last character of the upper-cased key text
  bool plainKey;  // true for an ordinary key, false for an extended one
};

struct Move {
  int topLine;
  bool quit;
};

// The new top line after this key, or quit.
Move applyNavigation(int topLine, Key key);

}  // namespace viewer
