#include "console/terminal/input/input_queue.hpp"

#include <algorithm>
#include <utility>

namespace console {

namespace {

constexpr char escape = '\x1b';
constexpr std::size_t noPause = std::string_view::npos;
// Longer than any reply the console asks for.
constexpr std::size_t replyBound = 256;

}  // namespace

void InputQueue::add(std::string_view bytes, Clock::time_point arrived) {
  if (bytes.empty()) return;
  later_.push_back({std::string(bytes), arrived});
}

std::optional<InputItem> InputQueue::next(Clock::time_point now,
                                          unsigned char eraseCharacter) {
  // What was used is dropped now and then, not item by item, so that a
  // flood costs time in proportion to its length.
  if (consumed_ > 4096 && consumed_ * 2 > pending_.size()) {
    pending_.erase(0, consumed_);
    for (std::size_t& pause : pauses_)
      pause -= consumed_;
    consumed_ = 0;
  }
  for (;;) {
    if (window().empty()) {
      if (later_.empty()) return std::nullopt;
      admitNext();
      continue;
    }
    if (std::optional<InputItem> rest = replyRest()) return rest;
    const Decoded decoded =
        decode(now, KeyDecoderSettings{eraseCharacter, skipping_});
    if (decoded.kind == Decoded::Kind::needMore) {
      if (later_.empty()) return std::nullopt;
      admitNext();
      continue;
    }
    InputItem item{decoded.kind == Decoded::Kind::key, decoded.key,
                   window().substr(0, decoded.used)};
    consume(decoded.used);
    skipping_ = decoded.cut;
    return item;
  }
}

std::optional<Clock::duration> InputQueue::settlesIn(
    Clock::time_point now) const {
  if (!later_.empty()) return Clock::duration::zero();
  const std::string_view pending = window();
  if (pending.empty() || waitsForReplyRest(pending)) return std::nullopt;
  // Held across a pause for a reply no longer due: cut at its pauses now.
  if (firstPause() != noPause) return Clock::duration::zero();
  const Clock::duration quietFor = now - lastArrival_;
  return quietFor >= quietTime() ? Clock::duration::zero()
                                 : quietTime() - quietFor;
}

std::string_view InputQueue::window() const {
  return std::string_view(pending_).substr(consumed_);
}

Clock::duration InputQueue::quietTime() const {
  const std::string_view pending = window();
  return pending.empty() || pending == std::string_view(&escape, 1)
             ? Clock::duration(escapeTimeout)
             : Clock::duration(sequenceTimeout);
}

ReplyMatch InputQueue::matchReply(std::string_view bytes) const {
  return replyShapes_ == nullptr ? ReplyMatch{} : replyShapes_(bytes);
}

// While replies are due, bytes that may still be (or begin with) a reply
// wait for its rest, across any pause.
bool InputQueue::waitsForReplyRest(std::string_view bytes) const {
  return replies_ == Replies::due &&
         matchReply(bytes).kind != ReplyMatch::Kind::none;
}

// Where the first read joined after a pause begins in the window;
// noPause when none was.
std::size_t InputQueue::firstPause() const {
  return pauses_.empty() ? noPause : pauses_.front() - consumed_;
}

// The first item of the window. The terminal has gone quiet after it when
// the next read came (or has not come by now) a while after the last.
// An item that spans a pause is taken whole only when it is a reply; any
// other is cut at the pause, as it would have been without the wait for
// replies.
Decoded InputQueue::decode(Clock::time_point now,
                           const KeyDecoderSettings& settings) {
  const std::string_view pending = window();
  const bool nextWaiting = !later_.empty();
  const Clock::time_point until = nextWaiting ? later_.front().at : now;
  bool quiet = until - lastArrival_ >= quietTime();
  // Only a window shorter than any reply can be the start of one.
  if (quiet && replies_ == Replies::due && pending.size() < replyBound) {
    std::string joined(pending);
    if (nextWaiting) joined += later_.front().bytes.substr(0, replyBound);
    quiet = !waitsForReplyRest(joined);
  }
  Decoded decoded = decodeKey(pending, quiet, settings);

  if (const std::size_t pause = firstPause(); pause != noPause) {
    const ReplyMatch reply = matchReply(pending.substr(0, decoded.used));
    const bool cut =
        decoded.kind == Decoded::Kind::needMore
            ? !waitsForReplyRest(pending)
            : decoded.used > pause && !(reply.kind == ReplyMatch::Kind::whole &&
                                        reply.length == decoded.used);
    if (cut) return decodeKey(pending.substr(0, pause), true, settings);
  }

  // The start of a reply settled only because the terminal went quiet:
  // its rest may still come.
  if (quiet && replies_ != Replies::none &&
      decoded.kind != Decoded::Kind::needMore &&
      decoded.used == pending.size() &&
      decodeKey(pending, false, settings).kind == Decoded::Kind::needMore &&
      matchReply(pending.substr(0, decoded.used)).kind ==
          ReplyMatch::Kind::partial) {
    settledStart_ = pending.substr(0, decoded.used);
  }
  return decoded;
}

// The rest of a reply whose start was settled at a pause, when the read
// after the pause begins with it: dropped, and handed out whole.
std::optional<InputItem> InputQueue::replyRest() {
  if (settledStart_.empty()) return std::nullopt;
  std::string joined = std::exchange(settledStart_, {});
  if (replies_ == Replies::none) return std::nullopt;
  const std::size_t start = joined.size();
  joined += window().substr(0, std::min(firstPause(), replyBound));
  const ReplyMatch match = matchReply(joined);
  if (match.kind != ReplyMatch::Kind::whole || match.length <= start) {
    return std::nullopt;
  }
  joined.resize(match.length);
  reply_ = std::move(joined);
  consume(match.length - start);
  return InputItem{false, {}, reply_};
}

void InputQueue::admitNext() {
  Arrival arrival = std::move(later_.front());
  later_.pop_front();
  const bool afterPause = arrival.at - lastArrival_ >= quietTime();
  if (window().empty()) {
    // A terminal that went quiet sends no more of a sequence being
    // skipped.
    if (arrival.at - lastArrival_ >= sequenceTimeout) {
      skipping_ = CutItem::none;
    }
    pending_.clear();
    consumed_ = 0;
    pauses_.clear();
  } else if (afterPause) {
    pauses_.push_back(pending_.size());
  }
  pending_ += arrival.bytes;
  lastArrival_ = arrival.at;
}

void InputQueue::consume(std::size_t count) {
  consumed_ += count;
  while (!pauses_.empty() && pauses_.front() <= consumed_)
    pauses_.erase(pauses_.begin());
}

}  // namespace console
