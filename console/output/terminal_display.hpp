#pragma once
// What a byte terminal shows of the screen, and the bytes of each frame
// that bring it up to date. Pure: the caller writes the bytes, and tells
// the terminal's size and when its contents were lost.

#include <cstdint>
#include <string>
#include <vector>

#include "console/output/output_capabilities.hpp"
#include "console/output/renderer.hpp"
#include "console/output/terminal_size.hpp"
#include "console/screen.hpp"

namespace console {

class TerminalDisplay {
 public:
  // The terminal was just taken over: cleared and its cursor hidden.
  void reset(TerminalSize size);
  // The terminal was resized, or drawn on by someone else while the
  // program was stopped: nothing of what it shows is known any more.
  void invalidate(TerminalSize size);
  // How the frames from now on may speak to the terminal.
  void setCapabilities(const OutputCapabilities& capabilities);

  // The bytes that make a terminal of this size show `screen` (or, where
  // the screen does not fit, a request for more room); empty when it
  // already does.
  std::string frame(const Screen& screen, TerminalSize size);

 private:
  void redraw(const Screen& screen);
  void keepDrawn(const Screen& screen);

  OutputCapabilities capabilities_;
  TerminalState shown_;
  // The last screen framed, as the terminal should show it, and what of
  // that screen it was drawn from: a later screen of the same mode and
  // palette needs only its newer rows drawn and compared.
  Picture wanted_;
  std::vector<std::uint64_t> wantedHashes_;  // rowHash of its rows, from 1
  // For each terminal row, the row of shown_ it was copied from this
  // frame, or 0.
  std::vector<int> movedFrom_;
  // For each terminal row, the row of wanted_ whose cells it takes this
  // frame: itself, or 0 for a row drawn anew.
  std::vector<int> sources_;
  // Kept from frame to frame, so that a frame allocates little: the
  // terminal rows to compare, and the screen rows to draw.
  std::vector<int> changedRows_;
  std::vector<int> rowsToDraw_;
  RenderScratch scratch_;
  // The screen's cells, row after row, as wanted_ was drawn from them.
  std::vector<unsigned char> drawnCharacters_;
  std::vector<std::uint8_t> drawnAttributes_;
  bool stale_ = true;  // shown_ may differ from wanted_ in any row
  bool fitted_ = false;
  std::uint64_t framedVersion_ = 0;
  int framedMode_ = -1;
  Palette framedPalette_{};
};

}  // namespace console
