#include "console/output/sgr.hpp"

#include <array>
#include <charconv>

namespace console {

GraphicState::GraphicState(std::optional<Rgb> foreground,
                           std::optional<Rgb> background)
    : foreground_(foreground),
      background_(background),
      known_(foreground && background) {}

bool GraphicState::draws(std::optional<Rgb> foreground, Rgb background) const {
  return known_ && background_ == background &&
         (!foreground || foreground_ == foreground);
}

void GraphicState::select(std::string& out, std::optional<Rgb> foreground,
                          Rgb background,
                          const OutputCapabilities& capabilities) {
  if (draws(foreground, background)) return;
  // "0" first when whatever may be on (bold, underline, ...) must go; then
  // each colour the terminal lacks.
  std::array<SgrColour, 3> groups;
  std::size_t count = 0;
  if (!known_) {
    groups[count++] = {{0}, 1};
    foreground_.reset();
    background_.reset();
    known_ = true;
  }
  if (foreground && foreground_ != foreground) {
    groups[count++] = sgrColour(*foreground, Layer::foreground,
                                capabilities.colourDepth, capabilities.sixteen);
    foreground_ = foreground;
  }
  if (background_ != background) {
    groups[count++] = sgrColour(background, Layer::background,
                                capabilities.colourDepth, capabilities.sixteen);
    background_ = background;
  }
  // Some terminals keep only the first ten parameters of a sequence and
  // drop the rest: a sequence takes whole colours while they fit.
  constexpr int mostParameters = 10;
  int parameters = 0;  // in the sequence being written
  for (std::size_t g = 0; g < count; ++g) {
    if (parameters + groups[g].count > mostParameters) {
      out += 'm';
      parameters = 0;
    }
    for (int i = 0; i < groups[g].count; ++i) {
      out += parameters++ == 0 ? "\x1b[" : ";";
      char digits[12];
      const auto end =
          std::to_chars(digits, digits + sizeof digits,
                        groups[g].parameters[static_cast<std::size_t>(i)]);
      out.append(digits, end.ptr);
    }
  }
  out += 'm';
}

}  // namespace console
