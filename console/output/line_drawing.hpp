#pragma once
// Glyphs -> bytes for a terminal that takes no UTF-8: the lines and corners
// of boxes in the terminal's own line-drawing characters (DEC special
// graphics, which any xterm-like terminal has whatever its encoding),
// ASCII as it is.

#include <string>

namespace console {

// The character that draws this glyph in DEC special graphics: a box's
// lines and corners, double ones drawn single (the set has no double
// lines), and the shades; 0 for any other glyph.
char lineDrawingFor(char32_t glyph);

// Appends glyphs one by one. The line-drawing set is designated as G0
// (ESC ( 0) for a stretch of them and ASCII again (ESC ( B) after it, so
// that between two runs the terminal is as it was. A glyph that is neither
// ASCII nor drawn by the set goes as a ?: its UTF-8 would be bytes the
// terminal reads as other characters, or as controls (0x80-0x9F).
class LineDrawingText {
 public:
  explicit LineDrawingText(std::string& out) : out_(out) {}
  ~LineDrawingText();
  LineDrawingText(const LineDrawingText&) = delete;
  LineDrawingText& operator=(const LineDrawingText&) = delete;

  void append(char32_t glyph);

 private:
  std::string& out_;
  bool inLines_ = false;
};

}  // namespace console
