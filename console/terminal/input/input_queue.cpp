#include "console/terminal/input/input_queue.hpp"

#include <utility>

namespace console {

namespace {

constexpr char escape = '\x1b';

// Whether bytes that follow a lone ESC after a pause may be the rest of a
// reply begun with it: a string (DCS, OSC, APC) or a control sequence
// whose first byte is a reply's (`?`, `>`, a digit). A key never sends
// these after a pause that long.
bool continuesReply(std::string_view bytes) {
  const char first = bytes.front();
  if (first == 'P' || first == ']' || first == '_') return true;
  if (first != '[') return false;
  if (bytes.size() == 1) return true;
  const char second = bytes[1];
  return second == '?' || second == '>' || (second >= '0' && second <= '9');
}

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
    consumed_ = 0;
  }
  for (;;) {
    if (window().empty()) {
      if (later_.empty()) return std::nullopt;
      admitNext();
      continue;
    }
    // The terminal was quiet after what is pending if the next read came
    // (or has not come by now) a while after it.
    const Clock::time_point until = later_.empty() ? now : later_.front().at;
    bool quiet = until - lastArrival_ >= quietTime();
    if (quiet && waitsForReplyEnd()) {
      // Only a lone ESC followed by what cannot continue a reply is
      // settled, as the Esc key.
      quiet = window() == std::string_view(&escape, 1) && !later_.empty() &&
              !continuesReply(later_.front().bytes);
    }
    const Decoded decoded = decodeKey(
        window(), quiet, KeyDecoderSettings{eraseCharacter, skipping_});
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
  if (window().empty() || waitsForReplyEnd()) return std::nullopt;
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

// What is pending can only be the start of a reply, or the rest of one
// being skipped, while replies are expected.
bool InputQueue::waitsForReplyEnd() const {
  if (!repliesExpected_) return false;
  if (skipping_ != CutItem::none) return true;
  std::string_view pending = window();
  // An Esc typed right before a reply: ESC, then the reply's own ESC.
  if (pending.size() >= 2 && pending[0] == escape && pending[1] == escape) {
    pending.remove_prefix(1);
  }
  if (pending.empty() || pending[0] != escape) return false;
  if (pending.size() == 1) return true;
  const char introducer = pending[1];
  return introducer == 'P' || introducer == ']' || introducer == '_' ||
         introducer == '[';
}

void InputQueue::admitNext() {
  Arrival arrival = std::move(later_.front());
  later_.pop_front();
  if (window().empty()) {
    // A terminal that went quiet sends no more of a sequence being
    // skipped, unless that sequence may be a reply still on its way.
    if (!repliesExpected_ && arrival.at - lastArrival_ >= escapeTimeout) {
      skipping_ = CutItem::none;
    }
    pending_.clear();
    consumed_ = 0;
  }
  pending_ += arrival.bytes;
  lastArrival_ = arrival.at;
}

void InputQueue::consume(std::size_t count) {
  consumed_ += count;
}

}  // namespace console
