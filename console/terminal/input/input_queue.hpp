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
#include <vector>

#include "console/terminal/input/key_decoder.hpp"

namespace console {

using Clock = std::chrono::steady_clock;

struct InputItem {
  bool isKey = false;      // else bytes to drop, a reply perhaps
  std::string key;         // the PC key text, for a key
  std::string_view bytes;  // the item; valid until the queue changes
};

// How far some bytes go as one of the replies to the terminal's
// questions: the start of one (the bytes end before it does), one whole
// (its first `length` bytes), or neither.
struct ReplyMatch {
  enum class Kind { none, partial, whole };
  Kind kind = Kind::none;
  std::size_t length = 0;  // for whole
};
using ReplyShapes = ReplyMatch (*)(std::string_view bytes);

// What the queue knows of replies still to come.
enum class Replies {
  // None: a pause always parts what came before it from what came after.
  none,
  // The wait for them is on: the start of a reply waits for its rest
  // however long it takes. What turns out to be no reply is cut at its
  // pauses again, so that keys typed slowly still act one by one.
  due,
  // The wait is over: nothing waits any longer than a key's own sequence
  // would, but the rest of a reply, come after a pause in one read, is
  // still told by its shape and dropped.
  late,
};

class InputQueue {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts
  // as the Esc key: short enough not to be felt, long enough for the rest
  // of a sequence sent at once to arrive even over ssh.
  static constexpr auto escapeTimeout = std::chrono::milliseconds(40);
  // How long a sequence already begun waits for its end: it was almost
  // certainly cut by the transport, and settling it early would type its
  // tail (a cut Alt+q ending in q would quit). A key typed after a pause
  // this long is a key of its own.
  static constexpr auto sequenceTimeout = std::chrono::milliseconds(150);

  // `replyShapes` says what the replies look like, while they are expected.
  explicit InputQueue(ReplyShapes replyShapes = nullptr)
      : replyShapes_(replyShapes) {}

  void add(std::string_view bytes, Clock::time_point arrived);

  void expectReplies(Replies replies) { replies_ = replies; }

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
  ReplyMatch matchReply(std::string_view bytes) const;
  bool waitsForReplyRest(std::string_view bytes) const;
  std::size_t firstPause() const;
  Decoded decode(Clock::time_point now, const KeyDecoderSettings& settings);
  std::optional<InputItem> replyRest();
  void admitNext();
  void consume(std::size_t count);

  // What is being decoded: pending_ from consumed_ on. Reads that came
  // after a pause are joined to it only while they may be the rest of a
  // reply; pauses_ holds where each of those begins in pending_.
  std::string pending_;
  std::size_t consumed_ = 0;
  std::vector<std::size_t> pauses_;
  Clock::time_point lastArrival_{};
  std::deque<Arrival> later_;  // reads not yet looked at, oldest first
  CutItem skipping_ = CutItem::none;
  ReplyShapes replyShapes_;
  Replies replies_ = Replies::none;
  // The start of a reply settled at a pause, while replies may come: its
  // rest may come in the next read. reply_ holds the two joined, the item
  // handed out.
  std::string settledStart_;
  std::string reply_;
};

}  // namespace console
