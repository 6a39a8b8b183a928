// The console in a web page: the screen rastered onto the page's canvas
// and written into its reading layer, the keys taken from its key events,
// key caps and touches, the wait for a key a yield to the browser. The only
// code that knows it runs in a browser; the page's side is zelvorandPage in
// page.js.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <emscripten.h>

#include "console/console.hpp"
#include "console/key_queue.hpp"
#include "console/pixels/browser_shortcuts.hpp"
#include "console/pixels/key_mapping.hpp"
#include "console/pixels/label_keys.hpp"
#include "console/pixels/raster.hpp"
#include "console/pixels/screen_text.hpp"

namespace {

// clang-format off
EM_JS(void, pageEnter, (), { zelvorandPage.enter(); });
EM_JS(void, pageLeave, (), { zelvorandPage.leave(); });
// The frame's pixels (RGBA), the rows of cells it changed (one byte each)
// and the text of those rows (UTF-16, `columns` units a row).
EM_JS(void, pageShow, (const std::uint8_t* rgba, int width, int height,
                       int cellHeight, const std::uint8_t* changed,
                       const char16_t* text, int columns, int rows), {
  zelvorandPage.show(rgba, width, height, cellHeight, changed, text, columns,
                     rows);
});
// Returns to the browser until the page's key handler has queued a key:
// nothing runs meanwhile, no timer, no frame callback.
EM_ASYNC_JS(void, pageWaitForKey, (), { await zelvorandPage.nextKey(); });
// clang-format on

// What pageKeyDown tells the page to do with a key press.
enum KeyTaken : int {
  leftToBrowser = 0,  // no PC code: the browser's alone
  keptFromBrowser = 1,
  sharedWithBrowser = 2,  // one of the browser's own shortcuts
};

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
    // cleared text screen, a screen object of its own.
    frame_.reset();
    show(console::Screen{});
    pageLeave();
  }

  void show(const console::Screen& screen) override {
    if (!frame_.update(screen)) return;
    const auto columns = static_cast<std::size_t>(screen.columns());
    text_.resize(columns * static_cast<std::size_t>(screen.rows()));
    changed_.assign(static_cast<std::size_t>(screen.rows()), 0);
    for (int row = 1; row <= screen.rows(); ++row) {
      if (!frame_.rowChanged(row)) continue;
      changed_[static_cast<std::size_t>(row - 1)] = 1;
      console::rowText(screen, row,
                       &text_[static_cast<std::size_t>(row - 1) * columns]);
    }
    pageShow(frame_.rgba(), frame_.width(), frame_.height(),
             frame_.cellHeight(), changed_.data(), text_.data(),
             screen.columns(), screen.rows());
    shown_ = screen;
  }

  std::string takeKey() override { return keys_.take(); }

  void waitForInput() override {
    if (keys_.empty()) pageWaitForKey();
  }

  // A key press from the page: queued when it gives a PC key code.
  KeyTaken press(const console::BrowserKey& key) {
    if (!entered_) return leftToBrowser;
    std::string code = console::pcKeyOf(key);
    if (code.empty()) return leftToBrowser;
    keys_.push(std::move(code));
    return console::isBrowserShortcut(key) ? sharedWithBrowser
                                           : keptFromBrowser;
  }

  // A tap on a cell of the screen shown: the key of the label there.
  bool tap(console::Position cell) {
    if (!entered_) return false;
    const auto key = console::labelKeyAt(shown_, cell);
    if (!key) return false;
    keys_.push(std::string(1, *key));
    return true;
  }

 private:
  static inline PageHost* current_ = nullptr;
  bool entered_ = false;
  console::PixelFrame frame_;
  console::Screen shown_;
  std::vector<std::uint8_t> changed_;
  std::vector<char16_t> text_;
  console::KeyQueue keys_;
};

}  // namespace

// The page's key handlers write KeyboardEvent.code here (ASCII, ended by
// a NUL) and then call pageKeyDown. Passing it so needs no allocation: the
// program is paused in its wait when a handler runs.
extern "C" EMSCRIPTEN_KEEPALIVE char* pageKeyCode() {
  static char code[64];
  return code;
}

// What the page does with the key press its handler reports: a KeyTaken.
extern "C" EMSCRIPTEN_KEEPALIVE int pageKeyDown(std::uint32_t character,
                                                unsigned modifiers) {
  PageHost* host = PageHost::current();
  if (host == nullptr) return leftToBrowser;
  return host->press(
      {pageKeyCode(), static_cast<char32_t>(character), modifiers});
}

// A tap on the screen's cell at this row and column (1-based); whether it
// gave a key.
extern "C" EMSCRIPTEN_KEEPALIVE int pageTap(int row, int col) {
  PageHost* host = PageHost::current();
  return host != nullptr && host->tap({row, col});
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
