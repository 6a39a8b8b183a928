#pragma once
// The colours a terminal draws the next glyphs in, as far as the renderer
// knows, and the SGR sequences that change them.

#include <optional>
#include <string>

#include "console/output/output_capabilities.hpp"
#include "console/palette.hpp"

namespace console {

class GraphicState {
 public:
  // The terminal's colours, when known: either unknown means that any
  // attribute (bold, underline, ...) may be on as well.
  GraphicState(std::optional<Rgb> foreground, std::optional<Rgb> background);

  // Whether a glyph written now comes out in these colours; a blank, with
  // no foreground, only needs the background.
  bool draws(std::optional<Rgb> foreground, Rgb background) const;

  // Appends the SGR that makes glyphs written next come out in these
  // colours; nothing when they already would.
  void select(std::string& out, std::optional<Rgb> foreground, Rgb background,
              const OutputCapabilities& capabilities);

  std::optional<Rgb> foreground() const { return foreground_; }
  std::optional<Rgb> background() const { return background_; }

 private:
  std::optional<Rgb> foreground_;
  std::optional<Rgb> background_;
  bool known_;  // no attribute is on but the two colours
};

}  // namespace console
