#include "console/console.hpp"

#include <initializer_list>

namespace console {

namespace {

// "name(a, b): what", the reason an out-of-range call gives.
std::string refusal(std::string_view name, std::initializer_list<long> args,
                    std::string_view what) {
  std::string text(name);
  text += '(';
  for (const long arg : args) {
    // Only the first argument follows the bracket directly, giving for example "moveCursor(0, 5):
    // row out of range".
    if (text.back() != '(') text += ", ";
    text += std::to_string(arg);
  }
  text += "): ";
  text += what;
  return text;
}

// Throws the refusal; out of line, so that the checks that pass, on every
// call, cost no more than their comparisons.
[[noreturn]] [[gnu::noinline]] void refuse(std::string_view name,
                                           std::initializer_list<long> args,
                                           std::string_view what) {
  throw IllegalFunctionCall(refusal(name, args, what));
}

}  // namespace

Console::Console(Host& host) : host_(host) {}

Console::~Console() {
  if (entered_) host_.leave();
}

void Console::setScreenMode(int mode) {
  if (findMode(mode) == nullptr) {
    refuse("setScreenMode", {mode}, "no such mode");
  }
  if (mode == screen_.mode()) return;
  if (!entered_) {
    host_.enter();
    entered_ = true;
  }
  screen_.setMode(mode);
}

void Console::setForeground(int attribute) {
  if (attribute < 0 || attribute >= attributeCount) {
    refuse("setForeground", {attribute}, "attribute out of range");
  }
  screen_.setForeground(attribute);
}

void Console::setPaletteEntry(int attribute, std::int32_t displayColour) {
  if (attribute < 0 || attribute >= attributeCount) {
    refuse("setPaletteEntry", {attribute, displayColour},
           "attribute out of range");
  }
  if (displayColour < 0 || displayColour >= displayColourCount) {
    refuse("setPaletteEntry", {attribute, displayColour},
           "display colour out of range");
  }
  screen_.setPaletteEntry(attribute, displayColour);
}

void Console::moveCursor(int row, int col) {
  if (row < 1 || row > screen_.rows()) {
    refuse("moveCursor", {row, col}, "row out of range");
  }
  if (col < 1 || col > screen_.columns()) {
    refuse("moveCursor", {row, col}, "column out of range");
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
  // Shown before blocking, so that output printed since the last poll is visible during the wait.
  host_.show(screen_);
  host_.waitForInput();
}

}  // namespace console
