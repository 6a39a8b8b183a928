#pragma once
// The keys of a terminal that sends bytes: what it sent, queued with the
// time it came and cut into keys by the key decoder, and, while the answer
// to the probe is due, the replies set apart from what was typed.

#include <optional>
#include <string>
#include <string_view>

#include "console/key_queue.hpp"
#include "console/terminal/input/input_queue.hpp"
#include "console/terminal/input/key_source.hpp"
#include "console/terminal/probe/probe.hpp"
#include "console/terminal/terminal.hpp"

namespace console {

class ByteKeys final : public KeySource {
 public:
  // Reads the terminal's erase character, the byte Backspace sends.
  explicit ByteKeys(Terminal& terminal);

  // The probe's questions went out (again): what can only be a reply is
  // set apart until their answer has come.
  void questionsAsked();
  bool answerDue() const { return asked_ && !probe_.answered(); }
  // While the answer is due, sorts what has come: replies are recorded,
  // the keys typed meanwhile kept in order for takeKey.
  void sortReplies(Clock::time_point now);
  const TerminalReplies& replies() const { return probe_.replies(); }

  void add(std::string_view bytes, Clock::time_point arrived) override;
  std::string takeKey(Clock::time_point now) override;
  std::optional<Clock::duration> askAgainIn(
      Clock::time_point now) const override;
  bool resync(bool afterStop) override;
  bool shownAgain() override { return false; }
  void keepFirst(std::string key) override { typed_.push(std::move(key)); }

 private:
  // The key an item gives, a reply set apart while the answer is due.
  std::string keyOf(const InputItem& item);

  Terminal& terminal_;
  unsigned char eraseCharacter_;
  InputQueue input_;
  ProbeReader probe_;
  bool asked_ = false;
  KeyQueue typed_;  // decoded already: typed during the probe, or before
};

}  // namespace console
