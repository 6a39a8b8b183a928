#pragma once
// Bytes read as the terminal host reads them while its probe is out: cut
// into items by an input queue, sorted by a probe reader, and what is left
// when the probe is answered decoded as keys once the terminal is quiet.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/terminal/input/input_queue.hpp"
#include "console/terminal/probe/probe.hpp"

namespace console::testing {

struct ProbeReading {
  TerminalReplies replies;
  bool answered = false;
  std::vector<std::string> keys;  // typed, in order
};

// Each arrival: its bytes, and how long after the one before it came.
using Arrivals = std::vector<std::pair<std::string, Clock::duration>>;

inline ProbeReading readProbe(const Arrivals& arrivals) {
  InputQueue input(matchReply);
  ProbeReader reader;
  ProbeReading reading;
  input.expectReplies(Replies::due);
  Clock::time_point now{};
  const auto sort = [&](Clock::time_point at) {
    while (const std::optional<InputItem> item = input.next(at, 0x7F)) {
      if (std::string key = reader.take(*item); !key.empty()) {
        reading.keys.push_back(std::move(key));
      }
      input.expectReplies(reader.answered() ? Replies::none : Replies::due);
    }
  };
  for (const auto& [bytes, after] : arrivals) {
    now += after;
    input.add(bytes, now);
    sort(now);
  }
  reading.replies = reader.replies();
  reading.answered = reader.answered();
  // The terminal goes quiet: what waits for more is settled, unless it
  // waits for the rest of a reply.
  sort(now + std::chrono::seconds(1));
  return reading;
}

// Chunks that arrive one right after the other.
inline ProbeReading readProbe(const std::vector<std::string>& chunks) {
  Arrivals arrivals;
  for (const std::string& chunk : chunks)
    arrivals.emplace_back(chunk, Clock::duration::zero());
  return readProbe(arrivals);
}

inline TerminalReplies repliesTo(const std::string& bytes) {
  return readProbe(std::vector<std::string>{bytes}).replies;
}

}  // namespace console::testing
