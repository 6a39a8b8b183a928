// The console in a web page: the screen rastered onto the page's canvas,
// the keys taken from its key events, the wait for a key a yield to the
// browser. The only code that knows it runs in a browser; the page's side
// is zelvorandPage in page.html.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <emscripten.h>

#include "console/console.hpp"
#include "console/key_queue.hpp"
#include "console/pixels/key_mapping.hpp"
#include "console/pixels/raster.hpp"

namespace {

// clang-format off
EM_JS(void, pageEnter, (), { zelvorandPage.enter(); });
EM_JS(void, pageLeave, (), { zelvorandPage.leave(); });
EM_JS(void, pageShow, (const std::uint8_t* rgba, int width, int height), {
  zelvorandPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4),
                     width, height);
});
// Returns to the browser until the page's key handler has queued a key:
// nothing runs meanwhile, no timer, no frame callback.
EM_ASYNC_JS(void, pageWaitForKey, (), { await zelvorandPage.nextKey(); });
// clang-format on

class PageHost final : public console::Host {
 public:
  PageHost() { current_ = this; }
  ~PageHost() override { current_ = nullptr; }
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  static PageHost* current() { return current_; }

  void enter() override {
    entered_ = true;
    pageEnter();
  }

  void leave() override {
    if (!entered_) return;
    entered_ = false;
    // The display goes back to what it was before the program: the PC's
    // cleared text screen.
    draw(console::Screen{});
    pageLeave();
  }

  void show(const console::Screen& screen) override {
    if (shownVersion_ == screen.version()) return;
    shownVersion_ = screen.version();
    draw(screen);
  }

  std::string takeKey() override { return keys_.take(); }

  void waitForInput() override {
    if (keys_.empty()) pageWaitForKey();
  }

  // A key press from the page: true when it gives a PC key code, which is
  // then queued and the press kept from the browser.
  bool press(const console::BrowserKey& key) {
    if (!entered_) return false;
    std::string code = console::pcKeyOf(key);
    if (code.empty()) return false;
    keys_.push(std::move(code));
    return true;
  }

 private:
  void draw(const console::Screen& screen) {
    const console::Raster raster = console::rasterOf(screen);
    rgba_.resize(raster.pixels.size() * 4);
    std::uint8_t* out = rgba_.data();
    for (const console::Rgb& pixel : raster.pixels) {
      *out++ = pixel.red;
      *out++ = pixel.green;
      *out++ = pixel.blue;
      *out++ = 0xFF;
    }
    pageShow(rgba_.data(), raster.width, raster.height);
  }

  static inline PageHost* current_ = nullptr;
  bool entered_ = false;
  std::optional<std::uint64_t> shownVersion_;
  console::KeyQueue keys_;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace

// The page's keydown handler writes KeyboardEvent.code here (ASCII, ended
// by a NUL) and then calls pageKeyDown. Passing it so needs no allocation:
// the program is paused in its wait when the handler runs.
extern "C" EMSCRIPTEN_KEEPALIVE char* pageKeyCode() {
  static char code[64];
  return code;
}

// Whether the viewer takes the key the page's keydown handler reports.
extern "C" EMSCRIPTEN_KEEPALIVE int pageKeyDown(std::uint32_t character,
                                                unsigned modifiers) {
  PageHost* host = PageHost::current();
  return host != nullptr &&
         host->press(
             {pageKeyCode(), static_cast<char32_t>(character), modifiers});
}

namespace console {

std::unique_ptr<Host> processHost() {
  return std::make_unique<PageHost>();
}

// The page ends a session with TerminalLost or not at all, never with
// Interrupted.
int endAfterSignal(int signal) {
  return 128 + signal;
}

}  // namespace console
