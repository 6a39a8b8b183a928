#include "console/terminal/terminal_host.hpp"

#include <algorithm>
#include <optional>

#include "console/output/console_palette.hpp"

namespace console {

TerminalHost::TerminalHost(Terminal& terminal) : terminal_(terminal) {}

void TerminalHost::enter() {
  if (entered_) return;
  terminal_.enter();
  entered_ = true;
  probe();
  capabilities_ = capabilitiesOf(probeReader_.replies());
  terminal_.addModes(startSequence(capabilities_), exitSequence(capabilities_));
  display_.reset(terminal_.size());
  display_.setCapabilities(outputCapabilitiesOf(capabilities_));
  consoleColours_.reset();
  readSinceShown_ = false;
  // Its answers come the keyboard's way: only now is the probe out of it.
  if (capabilities_.consolePalette) takeScanCodes();
}

void TerminalHost::takeScanCodes() {
  rawKeys_.reset();
  linux_console::ConsoleKeyboard* keyboard = terminal_.takeScanCodes();
  if (keyboard == nullptr) return;
  if (const auto state = keyboard->state()) rawKeys_.emplace(*keyboard, *state);
}

// Asks, and waits for the answer at most probeTimeout; what has come by
// then counts, the defaults stand for the rest. What is typed meanwhile is
// kept for takeKey, in order, so that it acts once the first frame is
// shown. A stop waits for the answer; a stop that could not wait (SIGSTOP)
// may have cost it, so the terminal is asked again when continued.
void TerminalHost::probe() {
  terminal_.deferStops(true);
  Clock::time_point deadline = askTerminal();
  for (Clock::time_point now = terminal_.now();
       !probeReader_.answered() && now < deadline; now = terminal_.now()) {
    const TerminalInput input = terminal_.poll(deadline - now);
    take(input);
    if (input.resumed) {
      probeReader_.askedAgain();
      deadline = askTerminal();
    }
    while (!probeReader_.answered()) {
      const std::optional<InputItem> item =
          input_.next(terminal_.now(), terminal_.eraseCharacter());
      if (!item) break;
      if (std::string key = probeReader_.take(*item); !key.empty()) {
        typedDuringProbe_.push(std::move(key));
      }
    }
    input_.expectReplies(!probeReader_.answered());
  }
  terminal_.deferStops(false);
  // A stop that waited for the answer is acted on before the first frame.
  take(terminal_.poll(Clock::duration::zero()));
}

// Writes the questions; returns until when their answer is waited for.
Clock::time_point TerminalHost::askTerminal() {
  terminal_.write(probeQuery);
  input_.expectReplies(true);
  return terminal_.now() + probeTimeout;
}

void TerminalHost::leave() {
  if (!entered_) return;
  entered_ = false;
  terminal_.leave();
}

void TerminalHost::show(const Screen& screen) {
  if (!entered_) return;
  readSinceShown_ = false;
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
  if (std::string key = typedDuringProbe_.take(); !key.empty()) return key;
  while (const std::optional<InputItem> item =
             input_.next(terminal_.now(), terminal_.eraseCharacter())) {
    // An answer that comes after the wait is no key, but ends the wait
    // for it.
    std::string key = probeReader_.take(*item);
    input_.expectReplies(!probeReader_.answered());
    if (!key.empty()) return key;
  }
  if (rawKeys_) {
    if (std::string key = rawKeys_->takeKey(); !key.empty()) return key;
  }
  keysSinceLook_ = 0;
  return {};
}

void TerminalHost::waitForInput() {
  if (!entered_) return;
  // An unfinished sequence waits only until the terminal has been quiet
  // long enough to tell a lone ESC, or a cut sequence, from the rest of
  // it still on its way.
  std::optional<Clock::duration> timeout = input_.settlesIn(terminal_.now());
  if (rawKeys_ && rawKeys_->away()) {
    using linux_console::RawKeys;
    timeout = std::min<Clock::duration>(timeout.value_or(RawKeys::awayCheck),
                                        RawKeys::awayCheck);
  }
  TerminalInput input = terminal_.poll(timeout);
  // Shown again after a switch: the console may have been written to.
  if (rawKeys_ && rawKeys_->cameBack()) input.needsRepaint = true;
  take(input);
}

void TerminalHost::take(const TerminalInput& input) {
  readSinceShown_ = true;
  if (input.needsRepaint) {
    display_.invalidate(terminal_.size());
    // Given back meanwhile, the console has its own colours again.
    consoleColours_.reset();
    // And its keyboard may have been elsewhere.
    if (rawKeys_ && !rawKeys_->resync()) rawKeys_.reset();
  }
  if (rawKeys_) {
    rawKeys_->take(input.bytes);
  } else {
    input_.add(input.bytes, terminal_.now());
  }
}

}  // namespace console
