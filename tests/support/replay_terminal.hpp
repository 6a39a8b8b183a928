#pragma once
// A terminal model that understands exactly the bytes the renderer emits
// and throws on anything else, so that render() can be checked by effect.
// It is pessimistic where terminals differ: rows brought in by scrolling
// hold garbage, and after the last column is written the cursor's column
// is unknown.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/output/picture.hpp"

namespace console::testing {

// Bytes the model does not accept, or a frame that breaks its rules.
struct ReplayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ReplayTerminal {
 public:
  // A terminal of this size showing garbage, in an unknown state. One that
  // is not `synchronized` takes frames without CSI ?2026 h and l around
  // them, and rejects those sequences.
  ReplayTerminal(int width, int height, bool synchronized = true);

  // One frame: nothing at all, or one synchronized update after which the
  // scrolling margins are the whole screen again.
  void frame(std::string_view bytes);

  // Forgets everything, as after the terminal was cleared by someone else.
  void scramble();

  // The cells, unknown where they hold garbage or were written with an
  // unknown colour or attribute; the cursor is filled in when visible and
  // known.
  Picture picture() const;

  std::optional<Position> cursor() const;
  std::optional<bool> cursorVisible() const { return cursorVisible_; }
  std::optional<Rgb> foreground() const;
  std::optional<Rgb> background() const;

 private:
  void feed(std::string_view bytes);
  std::size_t controlSequence(std::string_view bytes);
  void selectGraphicRendition(const std::string& parameters);
  void glyph(char32_t codePoint);
  void lineFeed();
  void reverseIndex();
  void scrollRegion(int by);
  int knownRow(const char* what) const;
  int knownCol(const char* what) const;

  int width_;
  int height_;
  Picture picture_;
  std::optional<int> row_;
  std::optional<int> col_;
  std::optional<bool> cursorVisible_;
  // nullopt: the terminal's own default colour, unknown to the program.
  std::optional<Rgb> foreground_;
  std::optional<Rgb> background_;
  bool attributesKnown_ = false;  // bold, underline, ... are known to be off
  int marginTop_;
  int marginBottom_;
  bool takesSynchronized_;
  bool synchronized_ = false;  // inside an update
};

}  // namespace console::testing
