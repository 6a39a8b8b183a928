#pragma once
// The navigation rules: how one key moves the document window.

namespace viewer {

inline constexpr int windowRows = 18;
inline constexpr int pageStep = 17;
inline constexpr int lastTop = 120;  // lineCount - windowRows + 1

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
