#include "console/pixels/area_scale.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.hpp"
#include "console/pixels/raster.hpp"
#include "tests/support/script_host.hpp"
#include "viewer/screen_frame.hpp"

namespace console {
namespace {

// A picture as AreaScaled takes it: RGBA, row-major.
struct Picture {
  int width;
  int height;
  std::vector<std::uint8_t> rgba;

  std::uint8_t* at(int x, int y) {
    return &rgba[(static_cast<std::size_t>(y) *
                      static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)) *
                 4];
  }
};

Picture blank(int width, int height) {
  return {width, height,
          std::vector<std::uint8_t>(static_cast<std::size_t>(width) *
                                        static_cast<std::size_t>(height) * 4,
                                    0)};
}

Picture noise(int width, int height, unsigned seed) {
  Picture picture = blank(width, height);
  std::mt19937 random(seed);
  for (std::uint8_t& byte : picture.rgba) {
    byte = static_cast<std::uint8_t>(random() & 0xFF);
  }
  return picture;
}

// The viewer's first screen, as the page shows it.
Picture firstScreen() {
  testing::ScriptHost host;
  Console console(host);
  console.setScreenMode(7);
  console.setScreenMode(9);
  viewer::drawFrame(console);
  PixelFrame frame;
  frame.update(console.screen());
  return {frame.width(), frame.height(),
          std::vector<std::uint8_t>(frame.rgba(), frame.rgba() + frame.size())};
}

AreaScaled reduced(const Picture& picture, int width, int height) {
  AreaScaled scaled;
  scaled.resize(picture.width, picture.height, width, height);
  scaled.update(picture.rgba.data(), {
                                         {0, picture.height}
  });
  return scaled;
}

std::vector<std::uint8_t> pixelsOf(const AreaScaled& scaled) {
  return {scaled.rgba(),
          scaled.rgba() +
              static_cast<std::size_t>(scaled.width() * scaled.height() * 4)};
}

// The bytes of `rows` rows of RGBA pixels `width` wide.
std::size_t rowBytes(int width, int rows) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) * 4;
}

bool lit(const std::uint8_t* pixel) {
  return pixel[0] != 0 || pixel[1] != 0 || pixel[2] != 0;
}

TEST(AreaScaled, TheSameSizeIsThePictureItself) {
  const Picture picture = noise(40, 30, 1);
  const AreaScaled scaled = reduced(picture, 40, 30);
  std::vector<std::uint8_t> want = picture.rgba;
  for (std::size_t i = 3; i < want.size(); i += 4)
    want[i] = 0xFF;
  EXPECT_EQ(pixelsOf(scaled), want);
}

TEST(AreaScaled, EachDevicePixelIsTheAverageOfTheAreaItCovers) {
  // Three pixels onto two: the first device pixel covers all of the first
  // and half of the second, (2 * 90 + 30) / 3; the second the other half
  // and all of the third, (30 + 2 * 0) / 3, which rounds up.
  Picture row = blank(3, 1);
  row.at(0, 0)[0] = 90;
  row.at(1, 0)[0] = 30;
  row.at(1, 0)[1] = 2;
  const AreaScaled across = reduced(row, 2, 1);
  EXPECT_EQ(pixelsOf(across),
            (std::vector<std::uint8_t>{70, 1, 0, 0xFF, 10, 1, 0, 0xFF}));

  // A checkerboard halved both ways is its mean grey everywhere.
  Picture board = blank(8, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      if ((x + y) % 2 == 0) board.at(x, y)[2] = 200;
    }
  }
  const AreaScaled halved = reduced(board, 4, 3);
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(halved.rgba()[i * 4 + 2], 100) << "device pixel " << i;
  }
}

// A device pixel straight from the definition: each picture pixel's share
// of its area (the overlaps along each axis, in units that make them whole
// numbers), the sum of the colours so weighted divided by the area, rounded
// up.
std::vector<std::uint8_t> byDefinition(const Picture& picture, int width,
                                       int height) {
  const long across = picture.width;
  const long down = picture.height;
  auto overlap = [](long device, long deviceSpan, long pixel, long pixelSpan) {
    return std::max(
        0L, std::min((device + 1) * deviceSpan, (pixel + 1) * pixelSpan) -
                std::max(device * deviceSpan, pixel * pixelSpan));
  };
  std::vector<std::uint8_t> out(rowBytes(width, height), 0xFF);
  std::uint8_t* at = out.data();
  for (long dy = 0; dy < height; ++dy) {
    for (long dx = 0; dx < width; ++dx) {
      long sums[3] = {0, 0, 0};
      // The picture's pixels from the first the device pixel's area
      // reaches to the last.
      for (long y = dy * down / height; y < down; ++y) {
        const long high = overlap(dy, down, y, height);
        if (high == 0) break;
        for (long x = dx * across / width; x < across; ++x) {
          const long wide = overlap(dx, across, x, width);
          if (wide == 0) break;
          const std::uint8_t* pixel =
              &picture.rgba[rowBytes(1, static_cast<int>(y * across + x))];
          for (int k = 0; k < 3; ++k)
            sums[k] += high * wide * pixel[k];
        }
      }
      for (int k = 0; k < 3; ++k) {
        at[k] = static_cast<std::uint8_t>((sums[k] + across * down - 1) /
                                          (across * down));
      }
      at += 4;
    }
  }
  return out;
}

TEST(AreaScaled, EveryDevicePixelIsWhatTheDefinitionGives) {
  // Random colours, and white: the largest sums there are.
  Picture white = blank(640, 350);
  std::fill(white.rgba.begin(), white.rgba.end(), 0xFF);
  const Picture pictures[] = {noise(640, 350, 4), white};
  for (const Picture& picture : pictures) {
    for (const auto& [width, height] : {
             std::pair{390, 292},
             {600, 450},
             {128, 96 },
             {639, 479}
    }) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
      EXPECT_EQ(pixelsOf(reduced(picture, width, height)),
                byDefinition(picture, width, height));
    }
  }
}

// Every lit pixel of the picture lights a device pixel of those its area
// falls on, at every width down to a fifth of the picture's.
TEST(AreaScaled, NoLitPixelIsLostAtAnyWidth) {
  // The viewer's screen, and lone pixels in the dimmest colour a lit
  // pixel can have, one channel at a third.
  std::vector<std::pair<std::string, Picture>> pictures;
  pictures.emplace_back("the first screen", firstScreen());
  Picture dots = blank(640, 350);
  for (int y = 0; y < 350; y += 3) {
    for (int x = y % 7; x < 640; x += 7)
      dots.at(x, y)[2] = 0x55;
  }
  pictures.emplace_back("lone dim pixels", dots);
  for (auto& [name, picture] : pictures) {
    SCOPED_TRACE(name);
    for (int width = 128; width < 640; width += 17) {
      SCOPED_TRACE("width " + std::to_string(width));
      const int height = width * 3 / 4;
      const AreaScaled scaled = reduced(picture, width, height);
      const AreaAxis across(picture.width, width);
      const AreaAxis down(picture.height, height);
      int lost = 0;
      for (int y = 0; y < picture.height; ++y) {
        const RowBand rows = down.covered({y, y + 1});
        for (int x = 0; x < picture.width; ++x) {
          if (!lit(picture.at(x, y))) continue;
          const RowBand columns = across.covered({x, x + 1});
          bool shown = false;
          for (int r = rows.top; r < rows.bottom && !shown; ++r) {
            for (int c = columns.top; c < columns.bottom && !shown; ++c) {
              shown = lit(scaled.rgba() + (static_cast<std::size_t>(r) *
                                               static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(c)) *
                                              4);
            }
          }
          if (!shown) ++lost;
        }
      }
      EXPECT_EQ(lost, 0);
    }
  }
}

TEST(AreaScaled, AnUpdateOfSomeRowsGivesWhatReducingItAllGives) {
  struct UpdateCase {
    const char* name;
    int width, height;
    std::vector<RowBand> bands;
  };
  const UpdateCase cases[] = {
      {"smaller, one band",  390, 292, {{42, 280}}             },
      {"smaller, two bands", 390, 292, {{42, 280}, {308, 322}} },
      {"narrower, taller",   600, 450, {{0, 14}, {322, 336}}   },
      {"a fifth",            128, 96,  {{100, 101}, {101, 102}}},
  };
  const Picture before = noise(640, 350, 2);
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Picture after = before;
    const Picture other = noise(640, 350, 3);
    for (const RowBand band : c.bands) {
      for (int y = band.top; y < band.bottom; ++y) {
        const std::uint8_t* row = other.rgba.data() + rowBytes(640, y);
        std::copy(row, row + rowBytes(640, 1),
                  after.rgba.data() + rowBytes(640, y));
      }
    }
    AreaScaled scaled = reduced(before, c.width, c.height);
    const std::vector<std::uint8_t> old = pixelsOf(scaled);
    const std::vector<RowBand> changed =
        scaled.update(after.rgba.data(), c.bands);
    EXPECT_EQ(pixelsOf(scaled), pixelsOf(reduced(after, c.width, c.height)));
    // The bands given back hold every device row that changed, in order.
    for (int y = 0; y < c.height; ++y) {
      const std::uint8_t* row = old.data() + rowBytes(c.width, y);
      const bool differs = !std::equal(row, row + rowBytes(c.width, 1),
                                       scaled.rgba() + rowBytes(c.width, y));
      bool inside = false;
      for (const RowBand band : changed) {
        inside = inside || (band.top <= y && y < band.bottom);
      }
      EXPECT_TRUE(inside || !differs) << "device row " << y;
    }
    for (std::size_t i = 1; i < changed.size(); ++i) {
      EXPECT_LT(changed[i - 1].bottom, changed[i].top);
    }
  }
}

TEST(AreaAxis, ABandCoversTheDevicePixelsItsAreaFallsOn) {
  struct CoverCase {
    int from, to;
    RowBand band, covered;
  };
  const CoverCase cases[] = {
      {350, 350, {14, 28},   {14, 28}  },
      {350, 175, {14, 28},   {7, 14}   },
      {350, 175, {15, 16},   {7, 8}    },
      {350, 100, {14, 28},   {4, 8}    }, // 4.0 to 8.0
      {350, 480, {14, 28},   {19, 39}  }, // 19.2 to 38.4
      {640, 390, {639, 640}, {389, 390}},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    EXPECT_EQ(AreaAxis(c.from, c.to).covered(c.band), c.covered);
  }
}

}  // namespace
}  // namespace console
