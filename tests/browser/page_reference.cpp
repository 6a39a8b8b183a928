// What the page must show: the viewer run natively on a scripted keyboard,
// each screen it waits on rastered by the same code the page uses and
// written as a PPM image. The browser test compares its screenshots with
// these.
//
// page_reference DIR KEY...: DIR/0.ppm is the first screen, DIR/N.ppm the
// one after the N-th key, DIR/end.ppm the screen the viewer ends on; beside
// each, N.txt holds the screen's rows as text (UTF-8, a line a row). Each
// KEY is a PC key code in hex, two digits a byte: "64" for d, "0050" for
// Down.

#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/key_queue.hpp"
#include "console/output/utf8.hpp"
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

// Writes BASE.ppm and BASE.txt.
void writeScreen(const std::string& base, const console::Screen& screen) {
  writeText(base + ".txt", screen);
  const console::Raster raster = console::rasterOf(screen);
  std::ofstream out(base + ".ppm", std::ios::binary);
  out << "P6\n" << raster.width << ' ' << raster.height << "\n255\n";
  for (const console::Rgb& p : raster.pixels) {
    out.put(static_cast<char>(p.red));
    out.put(static_cast<char>(p.green));
    out.put(static_cast<char>(p.blue));
  }
}

// Hands out one key each time the viewer waits, after writing the screen
// it waits on.
class StepHost final : public console::Host {
 public:
  StepHost(std::string dir, std::deque<std::string> keys)
      : dir_(std::move(dir)), keys_(std::move(keys)) {}

  void enter() override {}
  void leave() override {}
  void show(const console::Screen& screen) override { shown_ = screen; }
  std::string takeKey() override {
    std::string key = std::move(released_);
    released_.clear();
    return key;
  }
  void waitForInput() override {
    if (shown_) writeScreen(dir_ + "/" + std::to_string(step_), *shown_);
    if (keys_.empty()) throw KeysEnded{};
    released_ = keys_.take();
    ++step_;
  }

 private:
  std::string dir_;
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
  if (argc < 2) {
    std::fprintf(stderr, "usage: page_reference DIR KEY...\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::deque<std::string> keys;
  for (int i = 2; i < argc; ++i)
    keys.push_back(bytesOf(argv[i]));
  StepHost host(dir, keys);
  try {
    console::Console console(host);
    viewer::runViewer(console);
    writeScreen(dir + "/end", console.screen());
  } catch (const KeysEnded&) {
    // The script ran out before a quit key: every screen is written.
  }
  return 0;
}
