/*
 * Turns an exact colour into SGR parameters by searching a list for the least squared distance.
 * sgrColour picks the list by depth: the 240 fixed colours, computed once, or the caller's
 * sixteen; true colour skips the search. Those sixteen must be in ANSI order, as sixteenColoursOf
 * lays them out, because the position found becomes the SGR number.
 */
#include "console/output/colour_depth.hpp"

#include <initializer_list>

namespace console {

namespace {

constexpr std::array<int, 6> cubeLevels{0, 95, 135, 175, 215, 255};

int distance(Rgb a, Rgb b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

std::array<Rgb, 240> fixedColours() {
  std::array<Rgb, 240> colours;
  for (int i = 0; i < 240; ++i)
    colours[static_cast<std::size_t>(i)] = indexedColour(16 + i);
  return colours;
}

SgrColour sgr(std::initializer_list<int> parameters) {
  SgrColour colour;
  // There is room for five parameters, which 38;2;r;g;b fills; the count is not checked.
  for (const int parameter : parameters)
    colour.parameters[static_cast<std::size_t>(colour.count++)] = parameter;
  return colour;
}

}  // namespace

SixteenColours sixteenColoursOf(const Palette& palette) {
  SixteenColours colours;
  for (int attribute = 0; attribute < attributeCount; ++attribute) {
    // Attribute 1 lands at 4 and attribute 4 at 1, while 2 keeps its place.
    colours[static_cast<std::size_t>(ansiIndex(attribute))] =
        displayColourRgb(palette[static_cast<std::size_t>(attribute)]);
  }
  return colours;
}

SixteenColours standardColours() {
  return sixteenColoursOf(defaultPalette());
}

Rgb indexedColour(int index) {
  auto level = [](int n) {
    return static_cast<std::uint8_t>(cubeLevels[static_cast<std::size_t>(n)]);
  };
  if (index < 232) {
    // Colour 208 is cube 192: levels 5, 2 and 0, so 255, 135, 0. An index below 16 would reach
    // outside cubeLevels.
    const int cube = index - 16;
    return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
  }
  const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
  return {grey, grey, grey};
}

int nearestOf(Rgb colour, std::span<const Rgb> colours) {
  // An empty list also gives 0, the same answer as a match on the first colour.
  std::size_t best = 0;
  for (std::size_t i = 1; i < colours.size(); ++i) {
    if (distance(colour, colours[i]) < distance(colour, colours[best]))
      best = i;
  }
  return static_cast<int>(best);
}

int nearestIndexed(Rgb colour) {
  static const std::array<Rgb, 240> colours = fixedColours();
  return 16 + nearestOf(colour, colours);
}

SgrColour sgrColour(Rgb colour, Layer layer, ColourDepth depth,
                    const SixteenColours& sixteen) {
  const bool front = layer == Layer::foreground;
  switch (depth) {
    case ColourDepth::trueColour:
      return sgr({front ? 38 : 48, 2, colour.red, colour.green, colour.blue});
    case ColourDepth::indexed256:
      return sgr({front ? 38 : 48, 5, nearestIndexed(colour)});
    case ColourDepth::indexed16:
      break;
  }
  const int n = nearestOf(colour, sixteen);
  // Number 12 gives 104 behind and 94 in front.
  if (!front) return sgr({n < 8 ? 40 + n : 100 + n - 8});
  if (n >= 8) return sgr({90 + n - 8});
  return sgr({22, 30 + n});
}

}  // namespace console
