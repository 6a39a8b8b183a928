#include "console/terminal/terminal_host.hpp"

#include <optional>

#include "console/terminal/console_palette.hpp"

namespace console {

TerminalHost::TerminalHost(Terminal& terminal) : terminal_(terminal) {}

void TerminalHost::enter() {
  if (entered_) return;
  terminal_.enter();
  entered_ = true;
  capabilities_ = probe();
  terminal_.addModes(startSequence(capabilities_), exitSequence(capabilities_));
  display_.reset(terminal_.size());
  display_.setCapabilities(outputCapabilitiesOf(capabilities_));
  consoleColours_.reset();
}

// Asks, and waits for the answer at most probeTimeout; what has come by
// then counts, the defaults stand for the rest. What is typed meanwhile is
// kept for takeKey, in order, so that it acts once the first frame is
// shown.
Capabilities TerminalHost::probe() {
  terminal_.write(probeQuery);
  ProbeReader reader;
  const Clock::time_point deadline = terminal_.now() + probeTimeout;
  for (Clock::time_point now = terminal_.now();
       !reader.answered() && now < deadline; now = terminal_.now()) {
    const TerminalInput input = terminal_.poll(deadline - now);
    if (input.bytes.empty()) continue;
    reader.take(input.bytes);
    lastInput_ = terminal_.now();
  }
  pending_ = reader.takeTyped();
  return capabilitiesOf(reader.replies());
}

void TerminalHost::leave() {
  if (!entered_) return;
  entered_ = false;
  terminal_.leave();
}

void TerminalHost::show(const Screen& screen) {
  if (!entered_) return;
  std::string bytes;
  if (capabilities_.consolePalette) bytes = consolePaletteFor(screen);
  bytes += display_.frame(screen, terminal_.size());
  if (!bytes.empty()) terminal_.write(bytes);
}

// The Linux console's sixteen colours set to the screen's palette, and
// the display told that SGR colours 0-15 look like that now. What was
// drawn in an entry that changed has changed with it, whatever the
// display believes it shows.
std::string TerminalHost::consolePaletteFor(const Screen& screen) {
  const SixteenColours wanted = sixteenColoursOf(screen.palette());
  std::string bytes = consolePaletteChanges(wanted, consoleColours_);
  if (bytes.empty()) return bytes;
  const bool drawnBefore = consoleColours_.has_value();
  consoleColours_ = wanted;
  OutputCapabilities output = outputCapabilitiesOf(capabilities_);
  output.sixteen = wanted;
  display_.setCapabilities(output);
  if (drawnBefore) display_.invalidate(terminal_.size());
  return bytes;
}

std::string TerminalHost::takeKey() {
  if (!entered_) return {};
  // Read only once what is pending is used up, so that a flood of keys is
  // taken key by key from memory and drawn once, when it has drained.
  std::string key = decodePending();
  if (key.empty()) {
    take(terminal_.poll(Clock::duration::zero()));
    key = decodePending();
  }
  return key;
}

void TerminalHost::waitForInput() {
  if (!entered_) return;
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

std::string TerminalHost::decodePending() {
  while (!pending_.empty()) {
    const Decoded decoded =
        decodeKey(pending_, pendingIsQuiet(),
                  KeyDecoderSettings{terminal_.eraseCharacter(), skipping_});
    if (decoded.kind == Decoded::Kind::needMore) break;
    pending_.erase(0, decoded.used);
    skipping_ = decoded.cut;
    if (decoded.kind == Decoded::Kind::key) return decoded.key;
  }
  return {};
}

void TerminalHost::take(const TerminalInput& input) {
  if (!input.bytes.empty()) {
    // A terminal that went quiet sends no more of a sequence being skipped.
    if (pending_.empty() && pendingIsQuiet()) skipping_ = CutItem::none;
    pending_ += input.bytes;
    lastInput_ = terminal_.now();
  }
  if (input.needsRepaint) {
    display_.invalidate(terminal_.size());
    // Given back meanwhile, the console has its own colours again.
    consoleColours_.reset();
  }
}

Clock::duration TerminalHost::quietTime() const {
  return pending_ == "\x1b" || pending_.empty() ? escapeTimeout
                                                : sequenceTimeout;
}

bool TerminalHost::pendingIsQuiet() {
  return terminal_.now() - lastInput_ >= quietTime();
}

}  // namespace console
