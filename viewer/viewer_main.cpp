/*
 * Draws the frame once, then loops: show the window at topLine, read a key, let applyNavigation
 * give the next topLine or quit. topLine is the only state carried from key to key.
 */
#include "viewer/viewer_main.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "viewer/document_lines.hpp"
#include "viewer/screen_frame.hpp"
#include "viewer/screen_layout.hpp"

namespace viewer {

namespace {

constexpr int windowAttribute = 4;
constexpr int indicatorAttribute = 11;

// numberText at `out`, which has room for it; returns its end. The
// indicator is written on every key, so it is made without allocating.
char* writeNumber(char* out, int n) {
  *out++ = n < 0 ? '-' : ' ';
  return std::to_chars(out, out + 11, std::abs(n)).ptr;
}

char upperCased(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void drawWindow(console::Console& console, const DocumentLines& document,
                int topLine) {
  console.setForeground(windowAttribute);
  for (int j = 1; j <= windowRows; ++j) {
    console.moveCursor(windowFirstRow - 1 + j, windowColumn);
    // With topLine at most 120 and j at most 18, the last line asked for is 137.
    console.printLine(document.lineAt(topLine + j - 1));
  }
  console.moveCursor(indicatorRow, indicatorColumn);
  console.setForeground(indicatorAttribute);
  console.printLine(statusText(topLine));
}

}  // namespace

std::string numberText(int n) {
  char text[12];
  return {text, writeNumber(text, n)};
}

// For 1 this gives " 1 - 18" and for 120 " 120 - 137"; the trailing blanks wipe the three
// characters a longer text leaves behind.
std::string statusText(int topLine) {
  char text[32];
  char* end = writeNumber(text, topLine);
  *end++ = ' ';
  *end++ = '-';
  end = writeNumber(end, topLine + pageStep);
  return {text, std::fill_n(end, 6, ' ')};
}

Key readKey(console::Console& console) {
  Key key{'\0', false};
  // Polls before the first wait, so a key already pending is taken at once.
  for (bool first = true;; first = false) {
    if (!first) console.waitForInput();
    std::string code = console.pollKey();
    if (code.empty()) continue;
    for (char& c : code)
      c = upperCased(c);
    // A typed h and the up arrow can both end in 'H'; only the length tells them apart.
    key.plainKey = code.size() == 1;
    key.keyCode = code.back();
    return key;
  }
}

void runViewer(console::Console& console) {
  DocumentLines document;
  document.loadDocument();
  int topLine = 1;
  console.setScreenMode(7);
  console.setScreenMode(9);
  drawFrame(console);
  for (;;) {
    drawWindow(console, document, topLine);
    const Move move = applyNavigation(topLine, readKey(console));
    if (move.quit) {
      console.setScreenMode(0);
      return;
    }
    topLine = move.topLine;
  }
}

}  // namespace viewer
