#include "console/terminal/terminal_host.hpp"

#include <utility>

#include "console/output/console_palette.hpp"

namespace console {

TerminalHost::TerminalHost(Terminal& terminal) : terminal_(terminal) {}

void TerminalHost::enter() {
  if (entered_) return;
  terminal_.enter();
  entered_ = true;
  auto bytes = std::make_unique<ByteKeys>(terminal_);
  ByteKeys& probing = *bytes;
  keys_ = std::move(bytes);
  capabilities_ = capabilitiesOf(probe(probing));
  terminal_.addModes(startSequence(capabilities_), exitSequence(capabilities_));
  display_.reset(terminal_.size());
  display_.setCapabilities(outputCapabilitiesOf(capabilities_));
  consoleColours_.reset();
  readSinceShown_ = false;
  // Its answers come the keyboard's way: only now is the probe out of it.
  if (capabilities_.linuxConsole) {
    if (std::unique_ptr<KeySource> scanCodes = terminal_.takeScanCodes()) {
      switchKeys(std::move(scanCodes));
    }
  }
}

// Asks, and waits for the answer at most probeTimeout; what has come by
// then counts, the defaults stand for the rest. What is typed meanwhile is
// kept, in order, so that it acts once the first frame is shown. A stop
// waits for the answer; a stop that could not wait (SIGSTOP) may have cost
// it, so the terminal is asked again when continued.
TerminalReplies TerminalHost::probe(ByteKeys& keys) {
  terminal_.deferStops(true);
  Clock::time_point deadline = askTerminal(keys);
  for (Clock::time_point now = terminal_.now();
       keys.answerDue() && now < deadline; now = terminal_.now()) {
    const TerminalInput input = terminal_.poll(deadline - now);
    take(input);
    if (input.resumed) deadline = askTerminal(keys);
    keys.sortReplies(terminal_.now());
  }
  terminal_.deferStops(false);
  // A stop that waited for the answer is acted on before the first frame.
  take(terminal_.poll(Clock::duration::zero()));
  return keys.replies();
}

// Writes the questions; returns until when their answer is waited for.
Clock::time_point TerminalHost::askTerminal(ByteKeys& keys) {
  terminal_.write(probeQuery);
  keys.questionsAsked();
  return terminal_.now() + probeTimeout;
}

void TerminalHost::leave() {
  if (!entered_) return;
  entered_ = false;
  // A scan-code source lives no longer than the terminal's modes.
  keys_.reset();
  terminal_.leave();
}

void TerminalHost::show(const Screen& screen) {
  if (!entered_) return;
  readSinceShown_ = false;
  std::string bytes;
  if (capabilities_.linuxConsole) bytes = consolePaletteFor(screen);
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

// Keys come from what has been read. The terminal is read here only when
// it has not been since the screen was last shown: after a wait, what it
// had was all read at once, and looking again would cost a system call a
// key for nothing.
std::string TerminalHost::takeKey() {
  if (!entered_) return {};
  if (!readSinceShown_ || ++keysSinceLook_ >= keysBetweenLooks) {
    keysSinceLook_ = 0;
    take(terminal_.poll(Clock::duration::zero()));
  }
  if (std::string key = keys_->takeKey(terminal_.now()); !key.empty()) {
    return key;
  }
  keysSinceLook_ = 0;
  return {};
}

// An unfinished sequence waits only until the terminal has been quiet
// long enough to tell a lone ESC, or a cut sequence, from the rest of it
// still on its way.
void TerminalHost::waitForInput() {
  if (!entered_) return;
  TerminalInput input = terminal_.poll(keys_->askAgainIn(terminal_.now()));
  // Shown again after a switch: the console may have been written to.
  if (keys_->shownAgain()) input.needsRepaint = true;
  take(input);
}

void TerminalHost::take(const TerminalInput& input) {
  readSinceShown_ = true;
  if (input.needsRepaint) {
    display_.invalidate(terminal_.size());
    // Given back meanwhile, the console has its own colours again.
    consoleColours_.reset();
    // And its keyboard may have been elsewhere.
    if (!keys_->resync(input.resumed)) {
      switchKeys(std::make_unique<ByteKeys>(terminal_));
    }
  }
  keys_->add(input.bytes, terminal_.now());
}

// The keys the source had ready come first from the next one, in order.
void TerminalHost::switchKeys(std::unique_ptr<KeySource> next) {
  // Whatever the old source still holds has waited long enough to be
  // whole: nothing more of it will come its way.
  const Clock::time_point settled =
      terminal_.now() + InputQueue::sequenceTimeout;
  for (std::string key = keys_->takeKey(settled); !key.empty();
       key = keys_->takeKey(settled)) {
    next->keepFirst(std::move(key));
  }
  keys_ = std::move(next);
}

}  // namespace console
