#include "console/pixels/area_scale.hpp"

#include <algorithm>
#include <cstddef>

namespace console {

namespace {

std::size_t index(int i) {
  return static_cast<std::size_t>(i);
}

}  // namespace

// Device pixel `pixel` spans [pixel * from, (pixel + 1) * from) and screen
// pixel j spans [j * to, (j + 1) * to), in units of 1/(from * to) of the
// whole: the overlaps are whole numbers.
AreaAxis::AreaAxis(int from, int to) : from_(from), to_(to) {
  firsts_.reserve(index(to) + 1);
  for (int pixel = 0; pixel < to; ++pixel) {
    firsts_.push_back(static_cast<int>(taps_.size()));
    const long start = static_cast<long>(pixel) * from;
    const long end = start + from;
    for (int j = static_cast<int>(start / to); j < from; ++j) {
      const long left = std::max(start, static_cast<long>(j) * to);
      const long right = std::min(end, static_cast<long>(j + 1) * to);
      if (right <= left) break;
      taps_.push_back({j, static_cast<int>(right - left)});
    }
  }
  firsts_.push_back(static_cast<int>(taps_.size()));
}

RowBand AreaAxis::covered(RowBand band) const {
  const long top = static_cast<long>(band.top) * to_ / from_;
  const long bottom =
      (static_cast<long>(band.bottom) * to_ + from_ - 1) / from_;
  return {static_cast<int>(top), static_cast<int>(bottom)};
}

void AreaScaled::resize(int fromWidth, int fromHeight, int toWidth,
                        int toHeight) {
  across_ = AreaAxis(fromWidth, toWidth);
  down_ = AreaAxis(fromHeight, toHeight);
  acrossSums_.assign(index(fromHeight) * index(toWidth) * 3, 0);
  deviceSums_.assign(index(toWidth) * 3, 0);
  rgba_.assign(index(toWidth) * index(toHeight) * 4, 0xFF);
}

std::vector<RowBand> AreaScaled::update(const std::uint8_t* rgba,
                                        const std::vector<RowBand>& bands) {
  const std::size_t stride = index(fromWidth()) * 4;
  std::vector<RowBand> changed;
  for (const RowBand band : bands) {
    for (int y = band.top; y < band.bottom; ++y) {
      reduceRow(rgba + index(y) * stride, y);
    }
    const RowBand device = down_.covered(band);
    if (!changed.empty() && changed.back().bottom >= device.top) {
      changed.back().bottom = std::max(changed.back().bottom, device.bottom);
    } else {
      changed.push_back(device);
    }
  }
  for (const RowBand band : changed) {
    for (int y = band.top; y < band.bottom; ++y)
      reduceDeviceRow(y);
  }
  return changed;
}

void AreaScaled::reduceRow(const std::uint8_t* row, int y) {
  std::uint32_t* sums = &acrossSums_[index(y) * index(width()) * 3];
  const auto& firsts = across_.firsts();
  const auto& taps = across_.taps();
  for (int x = 0; x < width(); ++x) {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    for (int t = firsts[index(x)]; t < firsts[index(x) + 1]; ++t) {
      const std::uint8_t* pixel = row + index(taps[index(t)].source) * 4;
      const auto weight = static_cast<std::uint32_t>(taps[index(t)].weight);
      red += weight * pixel[0];
      green += weight * pixel[1];
      blue += weight * pixel[2];
    }
    sums[0] = red;
    sums[1] = green;
    sums[2] = blue;
    sums += 3;
  }
}

// Rounded up, so that a pixel any lit pixel falls on is never black.
void AreaScaled::reduceDeviceRow(int y) {
  // A device pixel's sum is at most 255 * whole, within 32 bits for a
  // 640x350 picture (whole = 224,000).
  const auto whole = static_cast<std::uint32_t>(fromWidth()) *
                     static_cast<std::uint32_t>(fromHeight());
  const auto& firsts = down_.firsts();
  const auto& taps = down_.taps();
  std::uint8_t* out = &rgba_[index(y) * index(width()) * 4];
  const std::size_t channels = index(width()) * 3;
  std::fill(deviceSums_.begin(), deviceSums_.end(), 0);
  for (int t = firsts[index(y)]; t < firsts[index(y) + 1]; ++t) {
    const std::uint32_t* row =
        &acrossSums_[index(taps[index(t)].source) * channels];
    const auto weight = static_cast<std::uint32_t>(taps[index(t)].weight);
    for (std::size_t c = 0; c < channels; ++c) {
      deviceSums_[c] += weight * row[c];
    }
  }
  // Dividing by whole, rounded up, as a multiplication by its inverse: for
  // a dividend n + whole - 1 below 256 * whole, floor(n * inverse / 2^48)
  // is the quotient exactly while whole is below 2^20 (a picture of up to
  // a million pixels), and the product stays within 64 bits.
  const std::uint64_t inverse = ((std::uint64_t{1} << 48) + whole - 1) / whole;
  for (std::size_t c = 0; c < channels; c += 3) {
    for (std::size_t k = 0; k < 3; ++k) {
      out[k] = static_cast<std::uint8_t>(
          ((deviceSums_[c + k] + whole - 1) * inverse) >> 48);
    }
    out += 4;
  }
}

}  // namespace console
