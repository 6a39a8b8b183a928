#pragma once
// The screen's pixels on a display that has fewer device pixels than the
// screen has pixels: each device pixel the average of the screen's pixels
// it covers, each weighted by how much of it covers, as an optical
// reduction would show them. So every lit pixel, a one-pixel line too,
// still lights the device pixels it falls on, fainter where it covers
// little of them; sampling the nearest pixels instead drops whole columns
// and rows.

#include <cstdint>
#include <vector>

namespace console {

// A band of pixel rows, [top, bottom).
struct RowBand {
  int top;
  int bottom;
  friend bool operator==(const RowBand&, const RowBand&) = default;
};

// One axis of the reduction: for each device pixel, the screen's pixels it
// covers and how much of each, in units of 1/`to` of a screen pixel (so
// that every weight is a whole number and a device pixel's add up to
// `from`).
class AreaAxis {
 public:
  AreaAxis() = default;
  AreaAxis(int from, int to);

  int from() const { return from_; }
  int to() const { return to_; }
  // The device pixels a band of the screen's pixels shows on.
  RowBand covered(RowBand band) const;

  struct Tap {
    int source;
    int weight;
  };
  // The taps of device pixel `pixel`: taps()[firsts()[pixel]] up to
  // taps()[firsts()[pixel + 1]].
  const std::vector<int>& firsts() const { return firsts_; }
  const std::vector<Tap>& taps() const { return taps_; }

 private:
  int from_ = 0;
  int to_ = 0;
  std::vector<int> firsts_;
  std::vector<Tap> taps_;
};

// A picture (RGBA, row-major) reduced by area to a size of its own, kept
// from one update to the next: an update reduces again only the device
// rows the changed rows of the picture fall on.
class AreaScaled {
 public:
  // The picture's size and the device's; what was reduced is forgotten.
  void resize(int fromWidth, int fromHeight, int toWidth, int toHeight);
  // Reduces the picture's rows in `bands` (in order, not overlapping) and
  // returns the device rows they changed, neighbours merged.
  std::vector<RowBand> update(const std::uint8_t* rgba,
                              const std::vector<RowBand>& bands);

  int fromWidth() const { return across_.from(); }
  int fromHeight() const { return down_.from(); }
  int width() const { return across_.to(); }
  int height() const { return down_.to(); }
  const std::uint8_t* rgba() const { return rgba_.data(); }

 private:
  void reduceRow(const std::uint8_t* row, int y);
  void reduceDeviceRow(int y);

  AreaAxis across_;
  AreaAxis down_;
  // Each picture row reduced across, three channels a device pixel, not
  // yet divided: the sums that the rows down are reduced from.
  std::vector<std::uint32_t> acrossSums_;
  std::vector<std::uint32_t> deviceSums_;  // one device row's, down
  std::vector<std::uint8_t> rgba_;
};

}  // namespace console
