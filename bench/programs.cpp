#include "bench/programs.hpp"

#include <algorithm>
#include <regex>

#include <unistd.h>

#include "viewer/navigation.hpp"
#include "viewer/screen_layout.hpp"

namespace bench {

namespace {

std::string trimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// The top line of a window of `count` rows, each `width` cells from
// `column`, that shows consecutive document lines; rows past the end of
// the document may be blank or show a lone '~'.
std::optional<int> windowTop(const ScreenModel& screen,
                             const Document& document, int firstRow, int column,
                             int width, int count) {
  const int lineCount = static_cast<int>(document.lines.size());
  for (int top = 1; top <= lineCount; ++top) {
    bool matches = true;
    for (int i = 0; i < count && matches; ++i) {
      const std::string shown =
          trimmedRight(screen.text(firstRow + i, column, width));
      const int n = top + i;
      matches =
          n <= lineCount
              ? shown == trimmedRight(
                             document.lines[static_cast<std::size_t>(n - 1)])
              : shown.empty() || shown == "~";
    }
    if (matches) return top;
  }
  return std::nullopt;
}

std::optional<int> noPrediction(int, Move) {
  return std::nullopt;
}

// The viewer: its window and its "Lines <top> - <top+17>" indicator
// under the frame, where its layout puts them. Both have to agree.
std::optional<int> viewerTop(const ScreenModel& screen,
                             const Document& document) {
  static const std::regex indicator(R"(Lines\s+(\d+) - (\d+))");
  const std::string row = screen.rowText(viewer::indicatorRow);
  std::smatch found;
  if (!std::regex_search(row, found, indicator)) return std::nullopt;
  const int first = std::stoi(found[1]);
  const int last = std::stoi(found[2]);
  if (last != first + viewer::pageStep) return std::nullopt;
  const std::optional<int> window =
      windowTop(screen, document, viewer::windowFirstRow, viewer::windowColumn,
                viewer::windowWidth, viewer::windowRows);
  if (window != first) return std::nullopt;
  return first;
}

std::optional<int> viewerRules(int top, Move move) {
  switch (move) {
    case Move::lineDown:
      return std::min(top + 1, viewer::lastTop);
    case Move::lineUp:
      return std::max(top - 1, 1);
    case Move::pageDown:
      // 102 gives 119, which stays; anything past 119 becomes the end.
      top += viewer::pageStep;
      return top > viewer::lastTop - 1 ? viewer::lastTop : top;
    case Move::pageUp:
      return std::max(top - viewer::pageStep, 1);
    case Move::toEnd:
      return viewer::lastTop;
    case Move::toStart:
      return 1;
  }
  return std::nullopt;
}

// less on 25 rows: 24 rows of text and its prompt. It stops with the last
// line on the bottom row and scrolls by a whole window.
constexpr int lessRows = 24;

std::optional<int> lessRules(int top, Move move, int lineCount) {
  const int lastTop = std::max(1, lineCount - lessRows + 1);
  switch (move) {
    case Move::lineDown:
      return std::min(top + 1, lastTop);
    case Move::lineUp:
      return std::max(top - 1, 1);
    case Move::pageDown:
      return std::min(top + lessRows, lastTop);
    case Move::pageUp:
      return std::max(top - lessRows, 1);
    case Move::toEnd:
      return lastTop;
    case Move::toStart:
      return 1;
  }
  return std::nullopt;
}

}  // namespace

std::string findInstalled(const std::string& name) {
  for (const std::string dir : {"/usr/bin/", "/bin/"}) {
    std::string path = dir + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

std::vector<std::string> childEnvironment(const std::string& home) {
  return {"TERM=xterm-256color", "LANG=C.UTF-8",   "PATH=/usr/bin:/bin",
          "HOME=" + home,        "LESSHISTFILE=-", "LESS="};
}

Program viewerProgram(const std::string& viewerPath, const Document& document) {
  Program p;
  p.name = "zelvorand";
  p.argv = {viewerPath};
  p.keys = {"\x1b[B", "\x1b[A", "d", "u", "e", "h"};
  p.unboundKey = "x";
  p.quitKeys = "q";
  p.topLine = [&document](const ScreenModel& screen) {
    return viewerTop(screen, document);
  };
  p.predictedTop = viewerRules;
  // The letter as a person would paste it: lines ended by CR, as terminals
  // send them; its letters move the window, all but Q, which would quit.
  for (const std::string& line : document.lines)
    p.pasteText += line + '\r';
  std::erase_if(p.pasteText, [](char c) { return c == 'q' || c == 'Q'; });
  return p;
}

Program lessProgram(const std::string& lessPath, const Document& document) {
  Program p;
  p.name = "less";
  p.argv = {lessPath, document.path};
  p.keys = {"j", "k", " ", "b", "G", "g"};
  p.unboundKey = "x";
  p.quitKeys = "q";
  p.topLine = [&document](const ScreenModel& screen) {
    return windowTop(screen, document, 1, 1, screen.columns(), lessRows);
  };
  const int lineCount = static_cast<int>(document.lines.size());
  p.predictedTop = [lineCount](int top, Move move) {
    return lessRules(top, move, lineCount);
  };
  return p;
}

Program vimProgram(const std::string& vimPath, const Document& document) {
  Program p;
  p.name = "vim";
  // No vimrc, no viminfo, no swap file: a reader's vim as it comes.
  p.argv = {vimPath, "-R",   "-u", "NONE",       "-N",
            "-i",    "NONE", "-n", document.path};
  // Ctrl-E and Ctrl-Y scroll the view by a line, as j and k do in less;
  // j and k in vim only move the cursor while it stays in view.
  p.keys = {"\x05", "\x19", "\x06", "\x02", "G", "gg"};
  p.unboundKey = "\\";
  p.quitKeys = "ZQ";
  p.topLine = [&document](const ScreenModel& screen) {
    return windowTop(screen, document, 1, 1, screen.columns(), lessRows);
  };
  p.predictedTop = noPrediction;
  return p;
}

Program floorProgram(const std::string& floorPath,
                     const std::string& answersDir, const Document& document) {
  Program p = viewerProgram(floorPath, document);
  p.name = "floor";
  p.argv = {floorPath, answersDir};
  p.predictedTop = noPrediction;
  p.pasteText.clear();
  return p;
}

}  // namespace bench
