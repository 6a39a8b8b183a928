#include "console/output/renderer.hpp"

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/output/scroll_band.hpp"
#include "console/terminal/terminal_host.hpp"
#include "tests/support/fake_terminal.hpp"
#include "tests/support/random_console.hpp"
#include "tests/support/replay_terminal.hpp"
#include "viewer/viewer_main.hpp"

namespace console {
namespace {

using namespace std::chrono_literals;
using testing::FakeTerminal;
using testing::RandomConsole;
using testing::ReplayTerminal;
using testing::ScriptEnded;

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
  return {picture, foreground, black, cursor, false, {}};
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

struct Rendered {
  std::string bytes;
  TerminalState after;  // what render() says the terminal is in then
};

Rendered renderFrom(const TerminalState& shown, const Picture& wanted,
                    const OutputCapabilities& capabilities = {}) {
  Rendered rendered{"", shown};
  rendered.bytes = render(rendered.after, wanted, capabilities);
  return rendered;
}

// Checks that `terminal`, having taken a frame, shows `wanted` and is in
// the state the renderer says.
void expectShows(const ReplayTerminal& terminal, const Picture& wanted,
                 const TerminalState& after) {
  EXPECT_EQ(firstDifference(terminal.picture(), wanted), "");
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
}

// Renders `wanted`, replays the bytes into `terminal` and checks the effect.
Rendered renderAndReplay(const TerminalState& shown, const Picture& wanted,
                         ReplayTerminal& terminal,
                         const OutputCapabilities& capabilities = {}) {
  Rendered rendered = renderFrom(shown, wanted, capabilities);
  EXPECT_NO_THROW(terminal.frame(rendered.bytes));
  expectShows(terminal, wanted, rendered.after);
  return rendered;
}

// ---------------------------------------------------------------------
// Exact bytes for small changes: what each rule of the renderer buys.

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
  const std::vector<std::string> allRed{"rrrrrrrr", "rrrrrrrr"};
  const Picture letters = drawn({"abcdef", "ghijkl"}, allRed, 8);
  const Picture fullRows = drawn({"abcdefgh", "ijklmnop"}, allRed, 8);
  const Picture legend = drawn({"<Q> <H>"}, {"mgm mgm"}, 8);
  const Picture pinkLegend = drawn({"<Q> <H>"}, {"pgp pgp"}, 8);
  const std::vector<std::string> lineInk(6, "rrrrrrrrrr");
  const Picture lines =
      drawn({"Title", "line one", "line two", "line three", "line four", "end"},
            lineInk, 10);
  const Picture linesUp = drawn(
      {"Title", "line two", "line three", "line four", "line five", "end"},
      lineInk, 10);
  const Picture rows = drawn(
      {"row 1", "row 2", "row 3", "row 4", "row 5", "row 6"}, lineInk, 10);
  const Picture repeated = drawn({"abcdefghij", "klmnopqrst", "uvwxyzABCD",
                                  "abcdefghij", "klmnopqrst", "uvwxyzABCD"},
                                 lineInk, 10);
  Picture withCursor = letters;
  withCursor.cursorVisible = true;
  withCursor.cursor = {2, 3};
  Picture wide = letters;  // a frame glyph and one beyond U+FFFF
  wide.at({1, 1}).glyph = U'\u2551';
  wide.at({1, 2}).glyph = U'\U0001F642';
  const TerminalState unknownColours{letters,      std::nullopt, std::nullopt,
                                     std::nullopt, false,        {}};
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
      exact("unknown colours start with a reset, and no sequence carries "
            "more than ten parameters",
            unknownColours, drawn({"abcdef", "ghXjkl"}, allRed, 8),
            "\x1b[0;38;2;170;0;0m\x1b[48;2;0;0;0m\x1b[2;3HX"),
      exact("the cursor is shown where it should be", showing(letters, red),
            withCursor, "\x1b[2;3H\x1b[?25h"),
      exact("the colour the terminal has goes first", showing(fullRows, red),
            drawn({"Xbcdefgh", "Yjklmnop"}, {"crrrrrrr", "rrrrrrrr"}, 8),
            "\x1b[2HY\x1b[38;2;85;255;255m\x1b[HX"),
      exact("the colour of the frame's last glyph goes last",
            showing(fullRows, green),
            drawn({"Xbcdefgh", "ijklmnYZ"}, {"rrrrrrrr", "rrrrrrcc"}, 8),
            "\x1b[38;2;170;0;0m\x1b[HX\x1b[38;2;85;255;255m\x1b[2;7HYZ"),
      exact("blanks alone go with the largest pass on their background",
            showing(fullRows, cyan, Position{1, 1}),
            drawn({"XbcdefgQ", "ij  mnYZ"}, {"crrrrrrr", "rr  rrrr"}, 8),
            "X\x1b[38;2;170;0;0m\x1b[8GQ\x1b[2;3H  mnYZ"),
      exact("a pass starts at the run nearest the cursor",
            showing(fullRows, red, Position{1, 8}),
            drawn({"aXcdefYh", "ijklmnop"}, allRed, 8), "\bY\x1b[2GX"),
      exact("a row changed at both ends is painted from its last column",
            showing(fullRows, red, Position{2, 3}),
            drawn({"XbcdefgY", "ijklmnop"}, allRed, 8), "\x1b[;8HY\rX"),
      exact("and the pass after it goes on where the carriage return left",
            showing(fullRows, blue, Position{2, 3}),
            drawn({"|XYZWVU|", "ijklmnop"}, {"brrrrrrb", "rrrrrrrr"}, 8),
            "\x1b[;8H|\r|\x1b[38;2;170;0;0mXYZWVU"),
      exact("a band moved up scrolls with a line feed at its bottom margin",
            showing(lines, red), linesUp, "\x1b[2;5r\x1b[5H\nline five \x1b[r"),
      exact("a band moved down scrolls with a reverse index at its top margin",
            showing(linesUp, red), lines, "\x1b[2;5r\n\x1bMline one  \x1b[r"),
      exact("the margins go as soon as the band is painted",
            showing(lines, red),
            drawn({"Title", "line two", "line three", "line four", "line five",
                   "fin"},
                  lineInk, 10),
            "\x1b[2;5r\x1b[5H\nline five \x1b[r\x1b[6Hfin"),
      exact("a band of the whole screen scrolls without margins",
            showing(rows, red),
            drawn({"row 2", "row 3", "row 4", "row 5", "row 6", "row 7"},
                  lineInk, 10),
            "\x1b[6H\nrow 7     "),
      exact("a band is found when its rows look like rows above it too",
            showing(repeated, red),
            drawn({"abcdefghij", "klmnopqrst", "uvwxyzABCD", "klmnopqrst",
                   "uvwxyzABCD", "EFGHIJKLMN"},
                  lineInk, 10),
            "\x1b[4r\x1b[6H\nEFGHIJKLMN\x1b[r"),
      exact("a scroll that brings in more than it saves is not made",
            showing(rows, red),
            drawn({"row 5", "row 6", "row 7", "row 8", "row 9", "row 10"},
                  lineInk, 10),
            "\x1b[;5H5\x1b[B\b6\x1b[B\b7\x1b[B\b8\x1b[B\b9\x1b[B\b10"),
  };
}

TEST(Renderer, SmallChangesGiveTheseExactBytes) {
  for (const ExactCase& c : exactCases()) {
    SCOPED_TRACE(c.name);
    std::string expected = begin;
    expected += c.bytes;
    expected += end;
    EXPECT_EQ(renderFrom(c.shown, c.wanted).bytes, expected);
  }
}

// A replay terminal brought into the state the renderer is told about.
ReplayTerminal terminalIn(const TerminalState& state) {
  const Picture& picture = state.picture;
  ReplayTerminal terminal(picture.width, picture.height);
  terminal.frame(
      renderFrom(TerminalState::unknown(picture.width, picture.height), picture)
          .bytes);
  if (state.foreground) {
    const Rgb c = *state.foreground;
    terminal.frame(begin + "\x1b[38;2;" + std::to_string(c.red) + ";" +
                   std::to_string(c.green) + ";" + std::to_string(c.blue) +
                   "m" + end);
  }
  if (state.cursor) {
    terminal.frame(begin + "\x1b[" + std::to_string(state.cursor->row) + ";" +
                   std::to_string(state.cursor->col) + "H" + end);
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

TEST(Renderer, WithoutSynchronizedOutputAFrameIsTheSameBytesBare) {
  OutputCapabilities bare;
  bare.synchronizedOutput = false;
  for (const ExactCase& c : exactCases()) {
    SCOPED_TRACE(c.name);
    ReplayTerminal terminal = terminalIn(c.shown);
    ReplayTerminal bareTerminal(c.wanted.width, c.wanted.height, false);
    bareTerminal.frame(
        renderFrom(TerminalState::unknown(c.wanted.width, c.wanted.height),
                   c.shown.picture, bare)
            .bytes);
    TerminalState shown = c.shown;
    shown.foreground = bareTerminal.foreground();
    shown.cursor = bareTerminal.cursor();
    const Rendered rendered =
        renderAndReplay(shown, c.wanted, bareTerminal, bare);
    EXPECT_EQ(rendered.bytes.find("2026"), std::string::npos);
  }
  const ExactCase oneCell = exactCases().front();
  EXPECT_EQ(renderFrom(oneCell.shown, oneCell.wanted, bare).bytes,
            oneCell.bytes);
}

// A row's hash samples some of its cells; rows that agree there but not
// everywhere are not moved rows, and scrolling them would only add bytes.
TEST(Renderer, RowsThatOnlyHashAlikeAreNotScrolled) {
  auto rowsOf = [](const std::vector<std::string>& glyphs) {
    std::vector<std::string> text;
    std::vector<std::string> ink;
    for (const std::string& letters : glyphs) {
      std::string row(33, ' ');  // a glyph in every even column
      for (std::size_t i = 0; i < letters.size(); ++i)
        row[2 * i + 1] = letters[i];
      text.push_back(row);
      ink.emplace_back(33, 'r');
    }
    return drawn(text, ink, 33);
  };
  Picture shown = rowsOf({"abcdefghijklmnop", "bcdefghijklmnopq",
                          "cdefghijklmnopqr", "defghijklmnopqrs", ""});
  Picture wanted = rowsOf({"ABCDEFGHIJKLMNOP", "BCDEFGHIJKLMNOPQ",
                           "CDEFGHIJKLMNOPQR", "DEFGHIJKLMNOPQRS", ""});
  // A row below them that hashes apart, so that a scroll needs margins.
  shown.at({5, 1}) = wanted.at({5, 1}) = {U'Z', red, black, true};
  ASSERT_EQ(rowHash(shown, 2), rowHash(wanted, 1));
  ASSERT_NE(rowHash(shown, 5), rowHash(wanted, 4));
  ReplayTerminal terminal = terminalIn(showing(shown, red));
  const Rendered rendered =
      renderAndReplay(showing(shown, red), wanted, terminal);
  EXPECT_EQ(rendered.bytes.find('r'), std::string::npos) << "no margins";
}

// ---------------------------------------------------------------------
// The viewer's own frames: runViewer on an in-memory terminal, through
// the console and the terminal host, as the program runs.

const std::string down = "\x1b[B";
const std::string up = "\x1b[A";
const std::string f12 = "\x1b[24~";

// Keys arrive a moment apart, so that each is answered with a frame of
// its own or with none. Every frame is replayed into a model terminal,
// which, whenever the viewer waits for a key, must show the console's
// screen.
class ViewerOnTerminal {
 public:
  explicit ViewerOnTerminal(const std::vector<std::string>& keys,
                            TerminalSize size = {80, 25})
      : terminal_(*this), replay_(size.columns, size.rows) {
    terminal_.terminalSize = size;
    for (const std::string& key : keys)
      terminal_.type(key, 100ms);
    try {
      viewer::runViewer(console_);
    } catch (const ScriptEnded&) {
    }
    replayNewFrames();
  }

  // What was written before the first key, and in answer to each key.
  std::string firstFrame() const {
    return writesBetween(
        0, keyWrites_.empty() ? terminal_.writes.size() : keyWrites_.front());
  }
  std::string answer(std::size_t key) const {
    return writesBetween(keyWrites_.at(key), key + 1 < keyWrites_.size()
                                                 ? keyWrites_[key + 1]
                                                 : terminal_.writes.size());
  }
  std::size_t keysTaken() const { return keyWrites_.size(); }
  // A picture of the screen as it is now.
  Picture picture() const {
    return pictureOf(console_.screen(), terminal_.terminalSize.columns,
                     terminal_.terminalSize.rows);
  }

 private:
  // The probe's answer is not a key, and the session's modes are not a
  // frame.
  class Terminal final : public FakeTerminal {
   public:
    explicit Terminal(ViewerOnTerminal& owner) : owner_(owner) {}
    TerminalInput poll(std::optional<Clock::duration> timeout) override {
      if (!timeout) owner_.replayNewFrames();
      TerminalInput input = FakeTerminal::poll(timeout);
      if (!input.bytes.empty() && input.bytes != probeAnswer) {
        owner_.keyWrites_.push_back(writes.size());
      }
      return input;
    }
    void addModes(std::string_view start, std::string_view exit) override {
      startModes = start;
      exitModes = exit;
    }

   private:
    ViewerOnTerminal& owner_;
  };

  // Writes first..last-1: one frame at most.
  std::string writesBetween(std::size_t first, std::size_t last) const {
    EXPECT_LE(last - first, 1u) << "one frame at most";
    std::string bytes;
    for (std::size_t w = first; w < last; ++w)
      bytes += terminal_.writes[w];
    return bytes;
  }

  void replayNewFrames() {
    for (; replayed_ < terminal_.writes.size(); ++replayed_) {
      EXPECT_NO_THROW(replay_.frame(terminal_.writes[replayed_]));
    }
    if (console_.screen().mode() != 0) {
      EXPECT_EQ(firstDifference(replay_.picture(), picture()), "")
          << "after " << keyWrites_.size() << " keys";
    }
  }

  Terminal terminal_;
  TerminalHost host_{terminal_};
  Console console_{host_};
  ReplayTerminal replay_;
  std::size_t replayed_ = 0;
  std::vector<std::size_t> keyWrites_;  // writes made when each key came
};

// The budgets are what the viewer wrote for each key before the renderer
// was rewritten, in the key order of `make bench`: from line 1, Down, Up,
// a page down and up, the end, the start, and keys that change nothing.
TEST(Renderer, TheViewersFramesKeepToTheirByteBudgets) {
  struct Key {
    const char* name;
    std::string bytes;
    std::size_t budget;
  };
  const std::vector<Key> keys{
      {"Down",      down, 164 },
      {"Up",        up,   167 },
      {"page down", "d",  1490},
      {"page up",   "u",  1490},
      {"end",       "e",  1473},
      {"start",     "h",  1461},
      {"unbound",   "x",  0   },
      {"F12",       f12,  0   },
      {"quit",      "q",  0   }, // the session's own bytes follow
  };
  std::vector<std::string> script(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k)
    script[k] = keys[k].bytes;
  const ViewerOnTerminal viewer(script);
  ASSERT_EQ(viewer.keysTaken(), keys.size());
  // The session writes 40 bytes of modes before it, in the benchmark's
  // 2,918.
  EXPECT_LE(viewer.firstFrame().size(), 2918u - 40u);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    SCOPED_TRACE(keys[k].name);
    EXPECT_LE(viewer.answer(k).size(), keys[k].budget);
  }
}

// Line after line, each scrolled by the terminal within the window's rows.
// A line takes about 157 bytes when it starts in the indicator's colour,
// and ends in another: the next one must set the indicator's and comes to
// about 169. The bounds are what this renderer reaches.
TEST(Renderer, LineKeysScrollTheWindow) {
  constexpr std::size_t lineBudget = 170;
  constexpr std::size_t averageLineBudget = 164;
  std::vector<std::string> script(39, down);
  script.insert(script.end(), 20, up);
  const ViewerOnTerminal viewer(script);
  ASSERT_EQ(viewer.keysTaken(), script.size());
  std::size_t lineBytes = 0;
  for (std::size_t k = 0; k < script.size(); ++k) {
    SCOPED_TRACE("key " + std::to_string(k + 1));
    const std::string bytes = viewer.answer(k);
    EXPECT_LE(bytes.size(), lineBudget);
    EXPECT_NE(bytes.find("\x1b[3;20r"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[r"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1bM") != std::string::npos, script[k] == up);
    lineBytes += bytes.size();
  }
  EXPECT_LE(lineBytes, averageLineBudget * script.size());
}

// Pages and jumps paint the window's rows, and a key at the end that
// changes nothing writes nothing.
TEST(Renderer, PageKeysAndJumps) {
  const std::vector<std::string> script{"d", "d", "u", "e",
                                        "u", "h", "e", down};
  const ViewerOnTerminal viewer(script);
  ASSERT_EQ(viewer.keysTaken(), script.size());
  for (std::size_t k = 0; k + 1 < script.size(); ++k) {
    SCOPED_TRACE("key " + std::to_string(k + 1));
    EXPECT_LE(viewer.answer(k).size(), 1500u);
  }
  EXPECT_EQ(viewer.answer(script.size() - 1), "");
}

// On a bigger terminal the screen is centred, the cells around it painted
// too, and the window still scrolled: 20 more blanks in each row that comes
// in, and 1,000 more cells in the first frame than at 80x25.
TEST(Renderer, TheViewerOnABiggerTerminal) {
  const std::vector<std::string> script(4, down);
  const ViewerOnTerminal viewer(script, {100, 30});
  EXPECT_LE(viewer.firstFrame().size(), 4000u);
  for (std::size_t k = 0; k < script.size(); ++k) {
    SCOPED_TRACE("key " + std::to_string(k + 1));
    const std::string bytes = viewer.answer(k);
    EXPECT_NE(bytes.find("\x1b[5;22r"), std::string::npos);
    EXPECT_LE(bytes.size(), 190u);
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

  const ViewerOnTerminal viewer({});
  const TerminalState viewerShown =
      showing(viewer.picture(), black, Position{1, 1});
  const std::pair<int, int> sizes[] = {
      {81, 25},
      {80, 26}
  };
  for (const auto& [width, height] : sizes) {
    ReplayTerminal bigger(width, height);
    const ViewerOnTerminal resized({}, {width, height});
    renderAndReplay(viewerShown, resized.picture(), bigger);
  }
}

TEST(Renderer, NothingChangedWritesNothing) {
  const ViewerOnTerminal viewer({});
  const Picture picture = viewer.picture();
  const Rendered first = renderFrom(TerminalState::unknown(80, 25), picture);
  EXPECT_EQ(renderFrom(first.after, picture).bytes, "");
  // Not even when the colours and the cursor are unknown.
  TerminalState forgetful = first.after;
  forgetful.foreground.reset();
  forgetful.background.reset();
  forgetful.cursor.reset();
  EXPECT_EQ(renderFrom(forgetful, picture).bytes, "");
}

// ---------------------------------------------------------------------
// By effect: random console operations, each frame replayed.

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
        EXPECT_EQ(renderFrom(rendered.after, wanted).bytes, "");
        shown = rendered.after;
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace console
