#include "console/terminal/sgr.hpp"

#include <charconv>

namespace console {

namespace {

// Some terminals keep only the first ten parameters of a sequence and drop
// the rest: no sequence carries more, and no colour is split between two.
constexpr int mostParameters = 10;

// Writes parameter groups as few SGR sequences as the limit allows.
class SgrWriter {
 public:
  explicit SgrWriter(std::string& out) : out_(out) {}
  ~SgrWriter() { finish(); }
  SgrWriter(const SgrWriter&) = delete;
  SgrWriter& operator=(const SgrWriter&) = delete;

  void add(const int* values, int count) {
    if (count_ + count > mostParameters) finish();
    for (int i = 0; i < count; ++i) {
      out_ += count_ == 0 ? "\x1b[" : ";";
      char digits[12];
      const auto end = std::to_chars(digits, digits + sizeof digits, values[i]);
      out_.append(digits, end.ptr);
      ++count_;
    }
  }

 private:
  void finish() {
    if (count_ > 0) out_ += 'm';
    count_ = 0;
  }

  std::string& out_;
  int count_ = 0;
};

}  // namespace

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
  SgrWriter sgr(out);
  if (!known_) {
    // "0" first: whatever was on goes, and so do both colours.
    constexpr int reset = 0;
    sgr.add(&reset, 1);
    foreground_.reset();
    background_.reset();
    known_ = true;
  }
  auto add = [&](Rgb colour, Layer layer) {
    const SgrColour p = sgrColour(colour, layer, capabilities.colourDepth,
                                  capabilities.sixteen);
    sgr.add(p.parameters.data(), p.count);
  };
  if (foreground && foreground_ != foreground) {
    add(*foreground, Layer::foreground);
    foreground_ = foreground;
  }
  if (background_ != background) {
    add(background, Layer::background);
    background_ = background;
  }
}

}  // namespace console
