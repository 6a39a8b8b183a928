// The console in a web page: the screen rastered onto the page's canvas
// (reduced by area where the display has fewer pixels) and written into
// its reading layer, the keys taken from its key events, key caps,
// touches and the mouse, the wait for a key a yield to the browser. The
// only code that knows it runs in a browser; the page's side is
// zelvorandPage in page.js.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <emscripten.h>

#include "console/console.hpp"
#include "console/key_queue.hpp"
#include "console/pixels/area_scale.hpp"
#include "console/pixels/browser_shortcuts.hpp"
#include "console/pixels/key_mapping.hpp"
#include "console/pixels/label_keys.hpp"
#include "console/pixels/raster.hpp"
#include "console/pixels/screen_text.hpp"

namespace {

// clang-format off
EM_JS(void, pageEnter, (), { zelvorandPage.enter(); });
EM_JS(void, pageLeave, (), { zelvorandPage.leave(); });
// The frame's pixels (RGBA), the bands of pixel rows it changed (`bands`
// pairs of top and bottom), the rows of cells whose text changed (one byte
// each) and the text of those rows (UTF-16, `columns` units a row).
EM_JS(void, pageShow, (const std::uint8_t* rgba, int width, int height,
                       const int* bands, int bandCount,
                       const std::uint8_t* changed, const char16_t* text,
                       int columns, int rows), {
  zelvorandPage.show(rgba, width, height, bands, bandCount, changed, text,
                     columns, rows);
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
    bands_.clear();
    for (int row = 1; row <= screen.rows(); ++row) {
      if (!frame_.rowChanged(row)) continue;
      changed_[static_cast<std::size_t>(row - 1)] = 1;
      console::rowText(screen, row,
                       &text_[static_cast<std::size_t>(row - 1) * columns]);
      const int top = (row - 1) * frame_.cellHeight();
      if (!bands_.empty() && bands_.back().bottom == top) {
        bands_.back().bottom += frame_.cellHeight();
      } else {
        bands_.push_back({top, top + frame_.cellHeight()});
      }
    }
    shown_ = screen;
    draw();
  }

  // The size of the screen on the display, in device pixels. The frame is
  // drawn again where it is, or was, reduced to it.
  void resize(int width, int height) {
    if (width == device_.width && height == device_.height) return;
    const bool wasReduced = reduced();
    device_ = {width, height};
    if (frame_.width() == 0 || (!wasReduced && !reduced())) return;
    // Its pixels drawn again, its text as it was.
    std::fill(changed_.begin(), changed_.end(), 0);
    bands_ = {
        {0, frame_.height()}
    };
    draw();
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
    const auto key = labelAt(cell);
    if (!key) return false;
    keys_.push(std::string(1, *key));
    return true;
  }

  std::optional<char> labelAt(console::Position cell) const {
    if (!entered_) return std::nullopt;
    return console::labelKeyAt(shown_, cell);
  }

 private:
  struct Size {
    int width = 0;
    int height = 0;
  };

  // Whether the display has fewer pixels than the frame.
  bool reduced() const {
    return device_.width > 0 &&
           (device_.width < frame_.width() || device_.height < frame_.height());
  }

  // Hands the page the frame's pixels in the bands of rows that changed,
  // or, on a display with fewer pixels than the frame, the frame reduced
  // to the display's.
  void draw() {
    int width = frame_.width();
    int height = frame_.height();
    const std::uint8_t* rgba = frame_.rgba();
    if (reduced()) {
      if (scaled_.fromWidth() != width || scaled_.fromHeight() != height ||
          scaled_.width() != device_.width ||
          scaled_.height() != device_.height) {
        scaled_.resize(width, height, device_.width, device_.height);
        bands_ = {
            {0, height}
        };
      }
      bands_ = scaled_.update(rgba, bands_);
      rgba = scaled_.rgba();
      width = scaled_.width();
      height = scaled_.height();
    }
    bandRows_.clear();
    for (const console::RowBand band : bands_) {
      bandRows_.push_back(band.top);
      bandRows_.push_back(band.bottom);
    }
    pageShow(rgba, width, height, bandRows_.data(),
             static_cast<int>(bands_.size()), changed_.data(), text_.data(),
             shown_.columns(), shown_.rows());
  }

  static inline PageHost* current_ = nullptr;
  bool entered_ = false;
  console::PixelFrame frame_;
  console::AreaScaled scaled_;
  Size device_;
  std::vector<console::RowBand> bands_;  // the pixel rows to draw
  std::vector<int> bandRows_;            // as the page reads them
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

// A tap or a click on the screen's cell at this row and column (1-based);
// whether it gave a key.
extern "C" EMSCRIPTEN_KEEPALIVE int pageTap(int row, int col) {
  PageHost* host = PageHost::current();
  return host != nullptr && host->tap({row, col});
}

// Whether a tap or a click on this cell would give a key: the pointer
// over it shows that it can be clicked.
extern "C" EMSCRIPTEN_KEEPALIVE int pageLabelAt(int row, int col) {
  PageHost* host = PageHost::current();
  return host != nullptr && host->labelAt({row, col}).has_value();
}

// The screen's size on the display, in device pixels, each time it
// changes.
extern "C" EMSCRIPTEN_KEEPALIVE void pageResize(int width, int height) {
  PageHost* host = PageHost::current();
  if (host != nullptr) host->resize(width, height);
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
