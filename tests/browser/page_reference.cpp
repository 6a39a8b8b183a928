// What the page must show: the viewer run natively on a scripted keyboard,
// each screen it waits on rastered by the same code the page uses and
// written as a PPM image. The browser test compares its screenshots with
// these.
//
// page_reference [--size=WxH] DIR KEY...: DIR/0.ppm is the first screen,
// DIR/N.ppm the one after the N-th key, DIR/end.ppm the screen the viewer
// ends on; beside each, N.txt holds the screen's rows as text (UTF-8, a
// line a row). Each KEY is a PC key code in hex, two digits a byte: "64"
// for d, "0050" for Down. With --size, the pictures are the screens
// reduced to W by H device pixels, as the page reduces them for a display
// with fewer pixels than the screen.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/key_queue.hpp"
#include "console/output/utf8.hpp"
#include "console/pixels/area_scale.hpp"
#include "console/pixels/raster.hpp"
#include "viewer/viewer_main.hpp"

namespace {

struct KeysEnded {};

void writeText(const std::string& path, const console::Screen& screen) {
  std::string text;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int col = 1; col <= screen.columns(); ++col) {
      console::appendUtf8(
          text, console::cp437ToUnicode(screen.cellAt({row, col}).character));
    }
    text += '\n';
  }
  std::ofstream(path, std::ios::binary) << text;
}

struct Size {
  int width = 0;  // 0: the screen's own
  int height = 0;
};

void writePpm(const std::string& path, const std::uint8_t* rgba, int width,
              int height) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << ' ' << height << "\n255\n";
  const std::uint8_t* end = rgba + static_cast<std::size_t>(width) *
                                       static_cast<std::size_t>(height) * 4;
  for (; rgba != end; rgba += 4) {
    out.write(reinterpret_cast<const char*>(rgba), 3);
  }
}

// Writes BASE.ppm and BASE.txt.
void writeScreen(const std::string& base, const console::Screen& screen,
                 Size size) {
  writeText(base + ".txt", screen);
  console::PixelFrame frame;
  frame.update(screen);
  if (size.width == 0) {
    writePpm(base + ".ppm", frame.rgba(), frame.width(), frame.height());
    return;
  }
  console::AreaScaled scaled;
  scaled.resize(frame.width(), frame.height(), size.width, size.height);
  scaled.update(frame.rgba(), {
                                  {0, frame.height()}
  });
  writePpm(base + ".ppm", scaled.rgba(), size.width, size.height);
}

// Hands out one key each time the viewer waits, after writing the screen
// it waits on.
class StepHost final : public console::Host {
 public:
  StepHost(std::string dir, Size size, std::deque<std::string> keys)
      : dir_(std::move(dir)), size_(size), keys_(std::move(keys)) {}

  void enter() override {}
  void leave() override {}
  void show(const console::Screen& screen) override { shown_ = screen; }
  std::string takeKey() override {
    std::string key = std::move(released_);
    released_.clear();
    return key;
  }
  void waitForInput() override {
    if (shown_) {
      writeScreen(dir_ + "/" + std::to_string(step_), *shown_, size_);
    }
    if (keys_.empty()) throw KeysEnded{};
    released_ = keys_.take();
    ++step_;
  }

 private:
  std::string dir_;
  Size size_;
  console::KeyQueue keys_;
  std::string released_;
  std::optional<console::Screen> shown_;
  int step_ = 0;
};

std::string bytesOf(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  int next = 1;
  Size size;
  if (next < argc &&
      std::sscanf(argv[next], "--size=%dx%d", &size.width, &size.height) == 2) {
    ++next;
  }
  if (next >= argc || size.width < 0 || size.height < 0) {
    std::fprintf(stderr, "usage: page_reference [--size=WxH] DIR KEY...\n");
    return 2;
  }
  const std::string dir = argv[next++];
  std::deque<std::string> keys;
  for (int i = next; i < argc; ++i)
    keys.push_back(bytesOf(argv[i]));
  StepHost host(dir, size, keys);
  try {
    console::Console console(host);
    viewer::runViewer(console);
    writeScreen(dir + "/end", console.screen(), size);
  } catch (const KeysEnded&) {
    // The script ran out before a quit key: every screen is written.
  }
  return 0;
}
