#include "console/output/line_drawing.hpp"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/terminal/terminal_host.hpp"
#include "tests/support/fake_terminal.hpp"
#include "viewer/viewer_main.hpp"

namespace console {
namespace {

using namespace std::chrono_literals;
using testing::FakeTerminal;

struct ShapeCase {
  unsigned char code;  // code page 437
  char line;           // DEC special graphics; 0 for none
};

// A box glyph goes by its shape, single or double: the frame's six, and
// some of the mixed ones.
const ShapeCase shapeCases[] = {
    {0xC9, 'l'},
    {0xCD, 'q'},
    {0xBB, 'k'},
    {0xBA, 'x'},
    {0xC8, 'm'},
    {0xBC, 'j'},
    {0xDA, 'l'},
    {0xC4, 'q'},
    {0xB3, 'x'},
    {0xD5, 'l'},
    {0xB7, 'k'},
    {0xB5, 'u'},
    {0xC7, 't'},
    {0xD1, 'w'},
    {0xD0, 'v'},
    {0xC5, 'n'},
    {0xCE, 'n'},
    {0xD8, 'n'},
    {0xD7, 'n'},
    {0xB0, 'a'},
    {0xB2, 'a'},
    {0xDB, 0  },
    {0x82, 0  },
    {'A',  0  },
};

TEST(LineDrawing, EachBoxGlyphByItsShape) {
  for (const ShapeCase& c : shapeCases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    EXPECT_EQ(lineDrawingFor(cp437ToUnicode(c.code)), c.line);
  }
  // Every line and corner of code page 437 (0xB3-0xDA) is drawn.
  for (int code = 0xB3; code <= 0xDA; ++code) {
    EXPECT_NE(lineDrawingFor(cp437ToUnicode(static_cast<unsigned char>(code))),
              0)
        << code;
  }
}

std::string textOf(std::u32string_view glyphs) {
  std::string out;
  {
    LineDrawingText text(out);
    for (const char32_t glyph : glyphs)
      text.append(glyph);
  }
  return out;
}

// The set is switched on for a stretch of lines and off after it, never
// left on past the text; text is as it is, and what is neither goes as ?.
TEST(LineDrawing, TextSwitchesTheSetOnlyAroundLines) {
  EXPECT_EQ(textOf(U"╔══╗"), "\x1b(0lqqk\x1b(B");
  EXPECT_EQ(textOf(U"║ text ║"), "\x1b(0x\x1b(B text \x1b(0x\x1b(B");
  EXPECT_EQ(textOf(U"Lines  1 - 18"), "Lines  1 - 18");
  EXPECT_EQ(textOf(U"é☺\u0085"), "???");
}

// The viewer on a terminal whose cursor went two columns for the probe's
// one character, and on one where it went one.
std::string framesOn(const std::string& cursorReport, FakeTerminal& terminal) {
  terminal.probeAnswer = cursorReport + "\x1b[?1;2c";
  terminal.type("q", 100ms);
  TerminalHost host(terminal);
  Console console(host);
  try {
    viewer::runViewer(console);
  } catch (const testing::ScriptEnded&) {
  }
  return terminal.output;
}

TEST(LineDrawing, TheViewerInATerminalWithoutUtf8) {
  FakeTerminal latin1;
  const std::string frames = framesOn("\x1b[1;3R", latin1);
  // Nothing a terminal reading bytes as characters would take for a
  // control, or for two characters.
  EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80;
  }));
  EXPECT_NE(frames.find("\x1b(0l" + std::string(78, 'q') + "k\x1b(B"),
            std::string::npos);
  EXPECT_NE(frames.find("\x1b(0m" + std::string(78, 'q') + "j\x1b(B"),
            std::string::npos);
  EXPECT_NE(frames.find("ZELVORAND TEXT VIEWER"), std::string::npos);
  EXPECT_NE(frames.find("Lines"), std::string::npos);
  EXPECT_TRUE(latin1.exitModes.ends_with("\x1b(B"));

  FakeTerminal utf8;
  const std::string unicodeFrames = framesOn("\x1b[1;2R", utf8);
  EXPECT_NE(unicodeFrames.find("╔═"), std::string::npos);
  EXPECT_EQ(unicodeFrames.find("\x1b(0"), std::string::npos);
  EXPECT_FALSE(utf8.exitModes.ends_with("\x1b(B"));
}

}  // namespace
}  // namespace console
