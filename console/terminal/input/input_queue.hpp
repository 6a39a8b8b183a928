#pragma once
// What the terminal has sent and the program has not used yet, with the
// time each read arrived, cut into items as the key decoder cuts them. The
// pauses between reads are kept, so that bytes queued for a while (during
// the probe) decode exactly as if they had been read as they came: a lone
// ESC followed later by a letter is Esc and the letter, not Alt and it.
// Pure: the caller says when bytes arrived and what time it is now.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal/input/key_decoder.hpp"

namespace console {

using Clock = std::chrono::steady_clock;

struct InputItem {
  bool isKey = false;      // else bytes to drop, a reply perhaps
  std::string key;         // the PC key text, for a key
  std::string_view bytes;  // the item; valid until the queue changes
};

class InputQueue {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts
  // as the Esc key: short enough not to be felt, long enough for the rest
  // of a sequence sent at once to arrive even over ssh.
  static constexpr auto escapeTimeout = std::chrono::milliseconds(40);
  // How long a sequence already begun waits for its end: it was almost
  // certainly cut by the transport, and settling it early would type its
  // tail (a cut Alt+q ending in q would quit).
  static constexpr auto sequenceTimeout = std::chrono::milliseconds(150);

  void add(std::string_view bytes, Clock::time_point arrived);

  // While the terminal may still be answering a question, what can only be
  // the start of an answer waits for its end however long it takes: the
  // rest of a string or of a control sequence is never typed, and a lone
  // ESC is told from the start of one by what follows it.
  void expectReplies(bool expected) { repliesExpected_ = expected; }

  // The next whole item, or nothing while what is left may still grow.
  std::optional<InputItem> next(Clock::time_point now,
                                unsigned char eraseCharacter);

  // How long from `now` until what is left settles without more input
  // (a lone ESC becomes the Esc key); nothing when it will not.
  std::optional<Clock::duration> settlesIn(Clock::time_point now) const;

  bool empty() const { return window().empty() && later_.empty(); }

 private:
  struct Arrival {
    std::string bytes;
    Clock::time_point at;
  };

  std::string_view window() const;
  Clock::duration quietTime() const;
  bool waitsForReplyEnd() const;
  void admitNext();
  void consume(std::size_t count);

  // What is being decoded: pending_ from consumed_ on, all of it from reads
  // that came without a pause long enough to settle it.
  std::string pending_;
  std::size_t consumed_ = 0;
  Clock::time_point lastArrival_{};
  std::deque<Arrival> later_;  // reads not yet looked at, oldest first
  CutItem skipping_ = CutItem::none;
  bool repliesExpected_ = false;
};

}  // namespace console
