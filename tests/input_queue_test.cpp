#include "console/terminal/input/input_queue.hpp"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pc_codes.hpp"

namespace console {
namespace {

using namespace std::chrono_literals;
using testing::extended;

struct Arrival {
  std::string bytes;
  Clock::duration at;  // since the start
};

// The keys the queue gives for these arrivals, taken as they come and once
// more a second after the last, as the host takes them.
std::vector<std::string> keysOf(const std::vector<Arrival>& arrivals,
                                bool repliesExpected) {
  InputQueue queue;
  queue.expectReplies(repliesExpected);
  std::vector<std::string> keys;
  const auto takeAll = [&](Clock::time_point now) {
    while (const auto item = queue.next(now, 0x7F)) {
      if (item->isKey) keys.push_back(item->key);
    }
  };
  Clock::time_point last{};
  for (const Arrival& arrival : arrivals) {
    last = Clock::time_point{} + arrival.at;
    queue.add(arrival.bytes, last);
  }
  takeAll(last);
  takeAll(last + 1s);
  return keys;
}

struct TimingCase {
  const char* name;
  std::vector<Arrival> arrivals;
  bool repliesExpected;
  std::vector<std::string> keys;
};

const std::string altD = extended(32);
const std::string altO = extended(24);
const std::string down = extended(80);

const TimingCase timingCases[] = {
    {"Esc, then d after a pause",
     {{"\x1b", 100ms}, {"d", 500ms}},
     false, {"\x1b", "d"}  },
    {"Esc, then d at once: Alt+D",
     {{"\x1b", 100ms}, {"d", 110ms}},
     false, {altD}         },
    {"Alt+O, then B after a pause",
     {{"\x1bO", 100ms}, {"B", 500ms}},
     false, {altO, "B"}    },
    {"a sequence split by a short pause",
     {{"\x1b[", 0ms}, {"B", 100ms}},
     false, {down}         },
    {"a sequence split by a pause longer than the sequence time",
     {{"\x1b[", 0ms}, {"B", 200ms}},
     false, {"B"}          },
    {"while answers are due, Esc then d after a pause",
     {{"\x1b", 100ms}, {"d", 500ms}},
     true,  {"\x1b", "d"}  },
    {"while answers are due, a lone Esc waits to be told from one",
     {{"\x1b", 100ms}},
     true,  {}             },
    {"a string answer cut after its ESC, finished after a pause",
     {{"\x1b", 0ms}, {"P>|XTerm(388)\x1b\\", 200ms}, {"d", 300ms}},
     true,  {"d"}          },
    {"a string answer cut inside its text",
     {{"\x1bP>|t", 0ms}, {"mux 3.3a\x1b\\", 200ms}, {"d", 300ms}},
     true,  {"d"}          },
    {"a control sequence answer cut inside",
     {{"\x1b[?6", 0ms}, {"c", 500ms}, {"d", 600ms}},
     true,  {"d"}          },
    {"the same cut string once no answer is due: settled, then typed",
     {{"\x1bP>|t", 0ms}, {"mux", 200ms}},
     false, {"m", "u", "x"}},
};

TEST(InputQueue, KeepsThePausesBetweenReads) {
  for (const TimingCase& c : timingCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keysOf(c.arrivals, c.repliesExpected), c.keys);
  }
}

TEST(InputQueue, SettlesWhatIsLeftOnlyWhenItCan) {
  InputQueue queue;
  const Clock::time_point start{};
  EXPECT_EQ(queue.settlesIn(start), std::nullopt);  // nothing pending
  queue.add("\x1b", start);
  EXPECT_FALSE(queue.next(start, 0x7F));
  EXPECT_EQ(queue.settlesIn(start + 10ms), InputQueue::escapeTimeout - 10ms);
  queue.add("[", start + 10ms);
  EXPECT_FALSE(queue.next(start + 10ms, 0x7F));
  EXPECT_EQ(queue.settlesIn(start + 10ms), InputQueue::sequenceTimeout);
  queue.expectReplies(true);  // the rest of a reply may still come
  EXPECT_EQ(queue.settlesIn(start + 10ms), std::nullopt);
}

// Every byte is looked at once, however much is queued: a megabyte of keys
// is a million keys, in order.
TEST(InputQueue, AFloodIsTakenKeyByKey) {
  InputQueue queue;
  std::string flood;
  for (int i = 0; i < 250'000; ++i)
    flood += "du\x1b[B";
  queue.add(flood, {});
  queue.add("q", {});
  std::size_t keys = 0;
  std::string last;
  while (const auto item = queue.next({}, 0x7F)) {
    ++keys;
    last = item->key;
  }
  EXPECT_EQ(keys, 750'001u);
  EXPECT_EQ(last, "q");
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace console
