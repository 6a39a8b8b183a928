#include "console/console.hpp"

namespace console {

Console::Console(Host& host) : host_(host) {}

Console::~Console() {
  if (entered_) host_.leave();
}

void Console::setScreenMode(int mode) {
  if (findMode(mode) == nullptr) throw IllegalFunctionCall{};
  if (mode == screen_.mode()) return;
  if (!entered_) {
    host_.enter();
    entered_ = true;
  }
  screen_.setMode(mode);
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
}

void Console::moveCursor(int row, int col) {
  if (row < 1 || row > screen_.rows() || col < 1 || col > screen_.columns()) {
    throw IllegalFunctionCall{};
  }
  screen_.moveCursor({row, col});
}

void Console::printText(std::string_view text) {
  screen_.printText(text);
}

void Console::printLine(std::string_view text) {
  screen_.printLine(text);
}

std::string Console::pollKey() {
  if (!entered_) return {};
  std::string key = host_.takeKey();
  // The screen is shown only once no key is waiting, so that a flood of
  // keys is drawn once, when it has drained.
  if (key.empty()) host_.show(screen_);
  return key;
}

void Console::waitForInput() {
  if (!entered_) return;
  host_.show(screen_);
  host_.waitForInput();
}

}  // namespace console
