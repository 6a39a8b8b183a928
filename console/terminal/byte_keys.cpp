/*
 * Cuts queued terminal bytes into items and turns them into keys through keyOf, which sortReplies
 * and takeKey share. While an answer is due, items pass through the probe first. Keys that
 * sortReplies finds wait in typed_.
 */
#include "console/terminal/byte_keys.hpp"

#include <utility>

namespace console {

ByteKeys::ByteKeys(Terminal& terminal)
    : terminal_(terminal), eraseCharacter_(terminal.eraseCharacter()) {}

void ByteKeys::questionsAsked() {
  if (asked_) probe_.askedAgain();
  asked_ = true;
  input_.expectReplies(true);
}

void ByteKeys::sortReplies(Clock::time_point now) {
  // Stops once the answer is complete, leaving later bytes in input_ for takeKey to decode.
  while (answerDue()) {
    const std::optional<InputItem> item = input_.next(now, eraseCharacter_);
    if (!item) break;
    if (std::string key = keyOf(*item); !key.empty()) typed_.push(key);
  }
}

void ByteKeys::add(std::string_view bytes, Clock::time_point arrived) {
  input_.add(bytes, arrived);
}

std::string ByteKeys::takeKey(Clock::time_point now) {
  // Keys in typed_ go out before input_ is decoded further, which keeps typing order.
  if (std::string key = typed_.take(); !key.empty()) return key;
  while (const std::optional<InputItem> item =
             input_.next(now, eraseCharacter_)) {
    // An empty key marks an item that is no key, so the loop goes on.
    if (std::string key = keyOf(*item); !key.empty()) return key;
  }
  return {};
}

std::optional<Clock::duration> ByteKeys::askAgainIn(
    Clock::time_point now) const {
  if (!typed_.empty()) return Clock::duration::zero();
  return input_.settlesIn(now);
}

bool ByteKeys::resync(bool afterStop) {
  // The user may have set another erase character at the shell.
  if (afterStop) eraseCharacter_ = terminal_.eraseCharacter();
  return true;
}

std::string ByteKeys::keyOf(const InputItem& item) {
  if (!answerDue()) return item.isKey ? item.key : std::string();
  // An answer that comes after the wait for it is no key, but ends it.
  std::string key = probe_.take(item);
  // This item may have completed the answer, so the queue is told anew whether replies are due.
  input_.expectReplies(answerDue());
  return key;
}

}  // namespace console
