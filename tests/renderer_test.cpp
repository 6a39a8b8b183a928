#include "console/terminal/renderer.hpp"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/replay_terminal.hpp"

namespace console {
namespace {

using testing::ReplayTerminal;

constexpr Rgb black{};
constexpr Rgb red{0xAA, 0x00, 0x00};
constexpr Rgb blue{0x00, 0x00, 0xAA};
constexpr Rgb cyan{0x55, 0xFF, 0xFF};
constexpr Rgb green{0x55, 0xFF, 0x55};
constexpr Rgb crimson{0xAA, 0x00, 0x55};
constexpr Rgb pink{0xFF, 0x55, 0xFF};

const std::string begin = "\x1b[?2026h";
const std::string end = "\x1b[?2026l";

// A picture from rows of ASCII text and, cell for cell, a letter naming
// each glyph's colour: r red, b blue, c cyan, g green, m crimson, p pink.
// Blanks take no letter; the background is black.
Picture drawn(const std::vector<std::string>& text,
              const std::vector<std::string>& ink, int width) {
  static const std::map<char, Rgb> colours{
      {'r', red    },
      {'b', blue   },
      {'c', cyan   },
      {'g', green  },
      {'m', crimson},
      {'p', pink   }
  };
  const int height = static_cast<int>(text.size());
  Picture picture{
      width, height,
      std::vector<ShownCell>(static_cast<std::size_t>(width * height),
                             blankCell(black)),
      false, Position{}};
  for (int row = 1; row <= height; ++row) {
    const std::string& line = text[static_cast<std::size_t>(row - 1)];
    for (int col = 1; col <= static_cast<int>(line.size()); ++col) {
      const char c = line[static_cast<std::size_t>(col - 1)];
      if (c == ' ') continue;
      const char letter = ink[static_cast<std::size_t>(row - 1)]
                             [static_cast<std::size_t>(col - 1)];
      picture.at({row, col}) = {static_cast<char32_t>(c), colours.at(letter),
                                black, true};
    }
  }
  return picture;
}

// A terminal known to show `picture`, in these colours, the cursor hidden.
TerminalState showing(const Picture& picture, std::optional<Rgb> foreground,
                      std::optional<Position> cursor = std::nullopt) {
  return {picture, foreground, black, cursor, false};
}

// Where two pictures first differ, for a failure message.
std::string firstDifference(const Picture& got, const Picture& wanted) {
  for (int row = 1; row <= wanted.height; ++row) {
    for (int col = 1; col <= wanted.width; ++col) {
      const ShownCell& a = got.at({row, col});
      const ShownCell& b = wanted.at({row, col});
      if (a.known != b.known || a.glyph != b.glyph ||
          !(a.background == b.background) ||
          (a.glyph != U' ' && !(a.foreground == b.foreground))) {
        return "row " + std::to_string(row) + " col " + std::to_string(col) +
               ": glyph " + std::to_string(a.glyph) + " known " +
               std::to_string(a.known) + ", wanted glyph " +
               std::to_string(b.glyph);
      }
    }
  }
  if (got.cursorVisible != wanted.cursorVisible) return "cursor visibility";
  if (wanted.cursorVisible && !(got.cursor == wanted.cursor)) {
    return "cursor position";
  }
  return "";
}

// Renders `wanted`, replays the bytes into `terminal` and checks that the
// terminal then shows `wanted` and is in the state the renderer says.
Rendered renderAndReplay(const TerminalState& shown, const Picture& wanted,
                         ReplayTerminal& terminal) {
  Rendered rendered = render(shown, wanted);
  EXPECT_NO_THROW(terminal.frame(rendered.bytes));
  EXPECT_EQ(firstDifference(terminal.picture(), wanted), "");
  const TerminalState& after = rendered.after;
  EXPECT_EQ(firstDifference(after.picture, wanted), "");
  if (after.cursor) {
    EXPECT_EQ(terminal.cursor(), after.cursor);
  }
  if (after.foreground) {
    EXPECT_EQ(terminal.foreground(), after.foreground);
  }
  if (after.background) {
    EXPECT_EQ(terminal.background(), after.background);
  }
  EXPECT_EQ(terminal.cursorVisible(), after.cursorVisible);
  return rendered;
}

// ---------------------------------------------------------------------
// Exact bytes for small changes.

struct ExactCase {
  std::string name;
  TerminalState shown;
  Picture wanted;
  std::string bytes;  // between the synchronized update markers
};

ExactCase exact(std::string name, TerminalState shown, Picture wanted,
                std::string bytes) {
  return {std::move(name), std::move(shown), std::move(wanted),
          std::move(bytes)};
}

std::vector<ExactCase> exactCases() {
  const std::vector<std::string> allRed{"rrrrrr", "rrrrrr"};
  const Picture letters = drawn({"abcdef", "ghijkl"}, allRed, 8);
  const Picture legend = drawn({"<Q> <H>"}, {"mgm mgm"}, 8);
  const Picture pinkLegend = drawn({"<Q> <H>"}, {"pgp pgp"}, 8);
  const std::vector<std::string> lineInk(6, "rrrrrrrrrr");
  const Picture lines =
      drawn({"Title", "line one", "line two", "line three", "line four", "end"},
            lineInk, 10);
  const Picture linesUp = drawn(
      {"Title", "line two", "line three", "line four", "line five", "end"},
      lineInk, 10);
  Picture withCursor = letters;
  withCursor.cursorVisible = true;
  withCursor.cursor = {2, 3};
  Picture wide = letters;  // a frame glyph and one beyond U+FFFF
  wide.at({1, 1}).glyph = U'\u2551';
  wide.at({1, 2}).glyph = U'\U0001F642';
  const TerminalState unknownColours{letters, std::nullopt, std::nullopt,
                                     std::nullopt, false};
  return {
      exact("one changed cell: one move, one glyph", showing(letters, red),
            drawn({"abcdef", "ghXjkl"}, allRed, 8), "\x1b[2;3HX"),
      exact("adjacent changes are one run", showing(letters, red),
            drawn({"aXYZef", "ghijkl"}, allRed, 8), "\x1b[;2HXYZ"),
      exact("a short gap in the current colour is rewritten, not skipped",
            showing(letters, red), drawn({"XbcYef", "ghijkl"}, allRed, 8),
            "\x1b[HXbcY"),
      exact("glyphs go out as UTF-8, up to four bytes", showing(letters, red),
            wide, "\x1b[H\xE2\x95\x91\xF0\x9F\x99\x82"),
      exact("a colour change repaints the same glyphs", showing(letters, red),
            drawn({"abcdef", "ghijkl"}, {"cccrrr", "rrrrrr"}, 8),
            "\x1b[38;2;85;255;255m\x1b[Habc"),
      exact("a palette change repaints only the cells whose colour moved",
            showing(legend, green), pinkLegend,
            "\x1b[38;2;255;85;255m\x1b[H<\x1b[C> <\x1b[C>"),
      exact("a blank needs only its background", showing(letters, cyan),
            drawn({"abcdef", "gh jkl"}, allRed, 8), "\x1b[2;3H "),
      exact("unknown colours start with a reset", unknownColours,
            drawn({"abcdef", "ghXjkl"}, allRed, 8),
            "\x1b[0;38;2;170;0;0;48;2;0;0;0m\x1b[2;3HX"),
      exact("the cursor is shown where it should be", showing(letters, red),
            withCursor, "\x1b[2;3H\x1b[?25h"),
      exact("a band moved up scrolls with a line feed at its bottom margin",
            showing(lines, red), linesUp, "\x1b[2;5r\x1b[5H\nline five \x1b[r"),
      exact("a band moved down scrolls with a reverse index at its top margin",
            showing(linesUp, red), lines, "\x1b[2;5r\n\x1bMline one  \x1b[r"),
  };
}

TEST(Renderer, SmallChangesGiveTheseExactBytes) {
  for (const ExactCase& c : exactCases()) {
    SCOPED_TRACE(c.name);
    std::string expected = begin;
    expected += c.bytes;
    expected += end;
    EXPECT_EQ(render(c.shown, c.wanted).bytes, expected);
  }
}

// A replay terminal brought into the state the renderer is told about.
ReplayTerminal terminalIn(const TerminalState& state) {
  const Picture& picture = state.picture;
  ReplayTerminal terminal(picture.width, picture.height);
  terminal.frame(
      render(TerminalState::unknown(picture.width, picture.height), picture)
          .bytes);
  if (state.foreground) {
    const Rgb c = *state.foreground;
    terminal.frame(begin + "\x1b[38;2;" + std::to_string(c.red) + ";" +
                   std::to_string(c.green) + ";" + std::to_string(c.blue) +
                   "m" + end);
  }
  return terminal;
}

TEST(Renderer, ExactCasesReplayToTheWantedPicture) {
  for (const ExactCase& c : exactCases()) {
    SCOPED_TRACE(c.name);
    ReplayTerminal terminal = terminalIn(c.shown);
    renderAndReplay(c.shown, c.wanted, terminal);
  }
}

// ---------------------------------------------------------------------
// The viewer's screen, drawn with console operations the way the viewer
// draws it, on a document of made-up prose.

constexpr int documentLines = 137;
constexpr int windowRows = 18;
constexpr int lastTop = documentLines - windowRows + 1;

std::vector<std::string> madeUpDocument() {
  static const char* const words[] = {
      "the",    "window", "holds",  "eighteen", "lines", "of",     "text",
      "and",    "a",      "reader", "moves",    "it",    "with",   "keys",
      "slowly", "page",   "by",     "line",     "every", "letter", "waits"};
  std::mt19937 random(7);
  std::vector<std::string> lines;
  std::string line = "     ";
  while (static_cast<int>(lines.size()) < documentLines) {
    const std::string word = words[random() % std::size(words)];
    if (line.size() + word.size() + 1 > 74) {
      lines.push_back(line + std::string(74 - line.size(), ' '));
      line.clear();
      if (random() % 9 == 0) {  // the end of a paragraph
        lines.emplace_back(74, ' ');
        line = "     ";
      }
    }
    line += (line.empty() || line.back() == ' ' ? "" : " ") + word;
  }
  lines.resize(documentLines);
  return lines;
}

class ViewerScreen {
 public:
  ViewerScreen() : document_(madeUpDocument()) {
    screen_.setMode(9);
    screen_.setForeground(14);
    screen_.printText(std::string(29, ' '));
    screen_.printLine("ZELVORAND TEXT VIEWER");
    screen_.setForeground(1);
    auto frameLine = [](char left, char fill, char right) {
      return left + std::string(78, fill) + right;
    };
    screen_.printLine(frameLine('\xC9', '\xCD', '\xBB'));
    for (int row = 0; row < windowRows; ++row) {
      screen_.printLine(frameLine('\xBA', ' ', '\xBA'));
    }
    screen_.printLine(frameLine('\xC8', '\xCD', '\xBC'));
    screen_.printLine("");
    const std::pair<int, const char*> legend[] = {
        {13, "   <"     },
        {10, "Q"        },
        {9,  "uit"      },
        {13, ">   <"    },
        {10, "H"        },
        {9,  "ome"      },
        {13, ">   <"    },
        {10, "E"        },
        {9,  "nd"       },
        {13, ">   <"    },
        {10, "U"        },
        {9,  "p page"   },
        {13, ">   <"    },
        {10, "D"        },
        {9,  "own page" },
        {13, ">"        },
        {11, "    Lines"}
    };
    for (const auto& [attribute, text] : legend) {
      screen_.setForeground(attribute);
      screen_.printText(text);
    }
    screen_.setPaletteEntry(13, 12);
    show(1);
  }

  // The window from document line `top`, and the indicator.
  void show(int top) {
    screen_.setForeground(4);
    for (int j = 0; j < windowRows; ++j) {
      screen_.moveCursor({3 + j, 4});
      screen_.printLine(document_[static_cast<std::size_t>(top - 1) +
                                  static_cast<std::size_t>(j)]);
    }
    screen_.moveCursor({23, 63});
    screen_.setForeground(11);
    screen_.printLine(number(top) + " -" + number(top + 17) + "      ");
  }

  const Screen& screen() const { return screen_; }

 private:
  static std::string number(int n) { return " " + std::to_string(n); }

  Screen screen_;
  std::vector<std::string> document_;
};

// Every frame of a key script on the viewer's screen at 80x25, replayed,
// with its size checked against the budget of its kind.
TEST(Renderer, ViewerFramesStayWithinTheirByteBudgets) {
  // A line up or down cannot always fit in 160 bytes: besides the 16 of
  // the synchronized update and the 16 of the scroll (margins, move,
  // line feed, margins reset), the row that comes in is 84 bytes of
  // glyphs in two colours and the indicator a third, so every frame sets
  // at least two of the three. A frame that starts in the indicator's
  // colour, with the cursor beside it, takes about 157; it ends in
  // another colour, so the next one must set the indicator's (18 bytes)
  // and reach it with a full cursor position: about 169. The bound is
  // the one this renderer reaches, to catch regressions.
  constexpr std::size_t lineBudget = 170;
  constexpr std::size_t averageLineBudget = 164;
  struct Step {
    const char* key;
    int top;  // the window's first line after the key
    std::size_t budget;
  };
  std::vector<Step> steps;
  steps.push_back({"first frame", 1, 3000});
  for (int top = 2; top <= 40; ++top)
    steps.push_back({"Down", top, lineBudget});
  for (int top = 39; top >= 20; --top)
    steps.push_back({"Up", top, lineBudget});
  const std::vector<Step> jumps{
      {"nothing", 20,           0   },
      {"D",       37,           1600},
      {"D",       54,           1600},
      {"U",       37,           1600},
      {"E",       lastTop,      1700},
      {"U",       lastTop - 17, 1600},
      {"H",       1,            1700},
      {"E",       lastTop,      1700},
      {"Down",    lastTop,      0   }, // at the end already: nothing
  };
  steps.insert(steps.end(), jumps.begin(), jumps.end());

  ViewerScreen viewer;
  ReplayTerminal terminal(80, 25);
  TerminalState shown = TerminalState::unknown(80, 25);
  std::size_t lineBytes = 0;
  std::size_t lineFrames = 0;
  for (const Step& step : steps) {
    const std::string key = step.key;
    SCOPED_TRACE(key + " to line " + std::to_string(step.top));
    viewer.show(step.top);
    const Rendered rendered =
        renderAndReplay(shown, pictureOf(viewer.screen(), 80, 25), terminal);
    const std::string& bytes = rendered.bytes;
    EXPECT_LE(bytes.size(), step.budget);
    if ((key == "Down" || key == "Up") && step.budget != 0) {
      // The window moves with the terminal's scrolling of rows 3-20.
      EXPECT_NE(bytes.find("\x1b[3;20r"), std::string::npos);
      EXPECT_NE(bytes.find("\x1b[r"), std::string::npos);
      EXPECT_EQ(bytes.find("\x1bM") != std::string::npos, key == "Up");
      lineBytes += bytes.size();
      ++lineFrames;
    }
    shown = rendered.after;
  }
  EXPECT_LE(lineBytes, averageLineBudget * lineFrames);
}

// The same screen on a bigger terminal: centred, the cells around it
// painted too, and the window still scrolled. The bounds are what this
// renderer reaches: 20 more blanks in each row that comes in, and 1,000
// more cells in the first frame than at 80x25.
TEST(Renderer, ViewerOnABiggerTerminal) {
  ViewerScreen viewer;
  ReplayTerminal terminal(100, 30);
  const Rendered first =
      renderAndReplay(TerminalState::unknown(100, 30),
                      pictureOf(viewer.screen(), 100, 30), terminal);
  EXPECT_LE(first.bytes.size(), 4000u);
  TerminalState shown = first.after;
  for (int top = 2; top <= 5; ++top) {
    SCOPED_TRACE("Down to line " + std::to_string(top));
    viewer.show(top);
    const Rendered rendered =
        renderAndReplay(shown, pictureOf(viewer.screen(), 100, 30), terminal);
    EXPECT_NE(rendered.bytes.find("\x1b[5;22r"), std::string::npos);
    EXPECT_LE(rendered.bytes.size(), 190u);
    shown = rendered.after;
  }
}

// ---------------------------------------------------------------------
// By effect: random console operations, each frame replayed.

// Console operations at random, valid arguments only, with the two kinds
// of moving band the renderer should scroll: the screen's own scroll of
// rows 1-24, and a window of lines redrawn one or a few lines on.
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
    for (int j = 0; j < windowRows; ++j) {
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

TEST(Renderer, ReplayReproducesRandomScreens) {
  const std::pair<int, int> sizes[] = {
      {80,  24},
      {80,  25},
      {100, 30}
  };
  for (const auto& [width, height] : sizes) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) +
                   ", seed " + std::to_string(seed));
      RandomConsole console(seed);
      ReplayTerminal terminal(width, height);
      TerminalState shown = TerminalState::unknown(width, height);
      for (int frame = 0; frame < 80; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        for (int n = console.pick(1, 4); n > 0; --n)
          console.step();
        if (console.pick(0, 30) == 0) {
          // The terminal was cleared by someone else; the console knows.
          terminal.scramble();
          shown = TerminalState::unknown(width, height);
        }
        const Picture wanted = pictureOf(console.screen(), width, height);
        const Rendered rendered = renderAndReplay(shown, wanted, terminal);
        // What the renderer says the terminal shows is what it shows: a
        // second frame of the same picture has nothing to do.
        EXPECT_EQ(render(rendered.after, wanted).bytes, "");
        shown = rendered.after;
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(Renderer, AnotherSizeCountsAsUnknown) {
  // The console still holds the old size's picture. A renderer that
  // compared it cell by cell would leave the new terminal's garbage where
  // the two agree: here, with as many cells in both, everywhere.
  auto blank = [](int width, int height) {
    return drawn(std::vector<std::string>(static_cast<std::size_t>(height)), {},
                 width);
  };
  const TerminalState shown = showing(blank(100, 20), black, Position{1, 1});
  ReplayTerminal terminal(80, 25);
  renderAndReplay(shown, blank(80, 25), terminal);

  ViewerScreen viewer;
  const TerminalState viewerShown =
      showing(pictureOf(viewer.screen(), 80, 25), black, Position{1, 1});
  const std::pair<int, int> sizes[] = {
      {81, 25},
      {80, 26}
  };
  for (const auto& [width, height] : sizes) {
    ReplayTerminal bigger(width, height);
    renderAndReplay(viewerShown, pictureOf(viewer.screen(), width, height),
                    bigger);
  }
}

TEST(Renderer, NothingChangedWritesNothing) {
  ViewerScreen viewer;
  const Picture picture = pictureOf(viewer.screen(), 80, 25);
  const Rendered first = render(TerminalState::unknown(80, 25), picture);
  EXPECT_EQ(render(first.after, picture).bytes, "");
  // Not even when the colours and the cursor are unknown.
  TerminalState forgetful = first.after;
  forgetful.foreground.reset();
  forgetful.background.reset();
  forgetful.cursor.reset();
  EXPECT_EQ(render(forgetful, picture).bytes, "");
}

}  // namespace
}  // namespace console
