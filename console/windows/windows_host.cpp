#include "console/windows/windows_host.hpp"

namespace console {

WindowsHost::WindowsHost(ConsolePort& console) : console_(console) {}

void WindowsHost::enter() {
  if (entered_) return;
  console_.enter();
  entered_ = true;
  display_.reset(console_.size());
}

void WindowsHost::leave() {
  if (!entered_) return;
  entered_ = false;
  keys_.clear();
  console_.leave();
}

void WindowsHost::show(const Screen& screen) {
  if (!entered_) return;
  // A window resized without an event (its height, where the scroll-back
  // buffer is taller) is drawn afresh all the same: the display compares
  // sizes.
  const std::string bytes = display_.frame(screen, console_.size());
  if (!bytes.empty()) console_.write(bytes);
}

std::string WindowsHost::takeKey() {
  if (!entered_) return {};
  // Read only once the keys taken are used up, so that a flood of keys is
  // taken key by key from memory and drawn once, when it has drained.
  if (keys_.empty()) take(console_.read(false));
  return keys_.take();
}

void WindowsHost::waitForInput() {
  if (!entered_ || !keys_.empty()) return;
  take(console_.read(true));
}

void WindowsHost::take(const ConsoleInput& input) {
  for (const ConsoleKeyRecord& record : input.keys) {
    const std::string key = pcKeyOf(record.event);
    if (key.empty()) continue;
    keys_.push(key, record.repeatCount);
  }
  if (input.resized) display_.invalidate(console_.size());
}

}  // namespace console
