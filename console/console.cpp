#include "console/console.hpp"

#include "console/terminal/key_decoder.hpp"

namespace console {

Console::Console(Terminal& terminal) : terminal_(terminal) {}

Console::~Console() {
  if (entered_) terminal_.leave();
}

void Console::setScreenMode(int mode) {
  if (findMode(mode) == nullptr) throw IllegalFunctionCall{};
  if (mode == screen_.mode()) return;
  if (!entered_) enterTerminal();
  screen_.setMode(mode);
  changed_ = true;
}

void Console::setForeground(int attribute) {
  if (attribute < 0 || attribute >= attributeCount) {
    throw IllegalFunctionCall{};
  }
  screen_.setForeground(attribute);
}

void Console::setPaletteEntry(int attribute, std::int32_t displayColour) {
  if (attribute < 0 || attribute >= attributeCount || displayColour < 0 ||
      displayColour >= displayColourCount) {
    throw IllegalFunctionCall{};
  }
  screen_.setPaletteEntry(attribute, displayColour);
  changed_ = true;
}

void Console::moveCursor(int row, int col) {
  if (row < 1 || row > screen_.rows() || col < 1 || col > screen_.columns()) {
    throw IllegalFunctionCall{};
  }
  screen_.moveCursor({row, col});
  changed_ = true;
}

void Console::printText(std::string_view text) {
  screen_.printText(text);
  changed_ = true;
}

void Console::printLine(std::string_view text) {
  screen_.printLine(text);
  changed_ = true;
}

std::string Console::pollKey() {
  // Read only once what is pending is used up, so that a flood of keys is
  // taken key by key from memory and drawn once, when it has drained.
  for (bool hasRead = false;; hasRead = true) {
    while (!pending_.empty()) {
      const Decoded decoded =
          decodeKey(pending_, pendingIsQuiet(),
                    KeyDecoderSettings{terminal_.eraseCharacter(), skipping_});
      if (decoded.kind == Decoded::Kind::needMore) break;
      pending_.erase(0, decoded.used);
      skipping_ = decoded.cut;
      if (decoded.kind == Decoded::Kind::key) return decoded.key;
    }
    if (hasRead || !entered_) break;
    take(terminal_.poll(Clock::duration::zero()));
  }
  present();
  return {};
}

void Console::waitForInput() {
  if (!entered_) return;
  present();
  std::optional<Clock::duration> timeout;
  if (!pending_.empty()) {
    // An unfinished sequence waits only until the terminal has been quiet
    // long enough to tell a lone ESC, or a cut sequence, from the rest of
    // it still on its way.
    const auto quietFor = terminal_.now() - lastInput_;
    timeout = quietFor >= quietTime() ? Clock::duration::zero()
                                      : quietTime() - quietFor;
  }
  take(terminal_.poll(timeout));
}

void Console::enterTerminal() {
  terminal_.enter();
  entered_ = true;
  const TerminalSize size = terminal_.size();
  shown_ = TerminalState::unknown(size.columns, size.rows);
  shown_.cursorVisible = false;  // entering hid it
}

void Console::take(const TerminalInput& input) {
  if (!input.bytes.empty()) {
    // A terminal that went quiet sends no more of a sequence being skipped.
    if (pending_.empty() && pendingIsQuiet()) skipping_ = CutItem::none;
    pending_ += input.bytes;
    lastInput_ = terminal_.now();
  }
  if (input.needsRepaint) {
    const std::optional<bool> cursorVisible = shown_.cursorVisible;
    const TerminalSize size = terminal_.size();
    shown_ = TerminalState::unknown(size.columns, size.rows);
    // A resize keeps the cursor as it was; a resume has hidden it again.
    shown_.cursorVisible = cursorVisible == true ? std::nullopt : cursorVisible;
    changed_ = true;
  }
}

Clock::duration Console::quietTime() const {
  return pending_ == "\x1b" || pending_.empty() ? escapeTimeout
                                                : sequenceTimeout;
}

bool Console::pendingIsQuiet() {
  return terminal_.now() - lastInput_ >= quietTime();
}

void Console::present() {
  if (!entered_ || !changed_) return;
  const TerminalSize size = terminal_.size();
  const bool fits = size.columns >= minimumColumns && size.rows >= minimumRows;
  const Picture wanted = fits ? pictureOf(screen_, size.columns, size.rows)
                              : tooSmallNotice(size.columns, size.rows);
  Rendered rendered = render(shown_, wanted);
  if (!rendered.bytes.empty()) terminal_.write(rendered.bytes);
  shown_ = std::move(rendered.after);
  changed_ = false;
}

}  // namespace console
