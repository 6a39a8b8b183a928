#include "console/terminal/input/input_queue.hpp"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/terminal/probe/probe.hpp"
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
                                Replies replies) {
  InputQueue queue(matchReply);
  queue.expectReplies(replies);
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
  Replies replies;
  std::vector<std::string> keys;
};

constexpr Replies none = Replies::none;
constexpr Replies due = Replies::due;
constexpr Replies late = Replies::late;

const std::string altD = extended(32);
const std::string altO = extended(24);
const std::string down = extended(80);

const TimingCase timingCases[] = {
    {"Esc, then d after a pause",
     {{"\x1b", 100ms}, {"d", 500ms}},
     none, {"\x1b", "d"}  },
    {"Esc, then d at once: Alt+D",
     {{"\x1b", 100ms}, {"d", 110ms}},
     none, {altD}         },
    {"Alt+O, then B after a pause",
     {{"\x1bO", 100ms}, {"B", 500ms}},
     none, {altO, "B"}    },
    {"a sequence split by a short pause",
     {{"\x1b[", 0ms}, {"B", 100ms}},
     none, {down}         },
    {"a sequence split by a pause longer than the sequence time",
     {{"\x1b[", 0ms}, {"B", 200ms}},
     none, {"B"}          },
    {"while answers are due, Esc then d after a pause",
     {{"\x1b", 100ms}, {"d", 500ms}},
     due,  {"\x1b", "d"}  },
    {"while answers are due, a lone Esc waits to be told from one",
     {{"\x1b", 100ms}},
     due,  {}             },
    {"a string answer cut after its ESC, finished after a pause",
     {{"\x1b", 0ms}, {"P>|XTerm(388)\x1b\\", 200ms}, {"d", 300ms}},
     due,  {"d"}          },
    {"a string answer cut inside its text",
     {{"\x1bP>|t", 0ms}, {"mux 3.3a\x1b\\", 200ms}, {"d", 300ms}},
     due,  {"d"}          },
    {"a control sequence answer cut inside",
     {{"\x1b[?6", 0ms}, {"c", 500ms}, {"d", 600ms}},
     due,  {"d"}          },
    {"an answer cut twice, a key after it in the same read",
     {{"\x1b", 0ms}, {"[?6", 200ms}, {"4;1cd", 400ms}},
     due,  {"d"}          },
    {"the same cut string once no answer is due: settled, then typed",
     {{"\x1bP>|t", 0ms}, {"mux", 200ms}},
     none, {"m", "u", "x"}},
    {"a string answer cut inside, finished after the wait",
     {{"\x1bP>|t", 0ms}, {"mux 3.3a\x1b\\", 200ms}, {"d", 300ms}},
     late, {"d"}          },
    {"an answer cut after its ESC, finished after the wait: the ESC is typed",
     {{"\x1b", 0ms}, {"[?64;1c", 200ms}, {"d", 300ms}},
     late, {"\x1b", "d"}  },
    {"after the wait, the start of an answer and no rest of it",
     {{"\x1bP>|t", 0ms}, {"mux", 200ms}},
     late, {"m", "u", "x"}},
};

// A person's keys, typed one at a time after an Esc, each a while after
// the one before: they act one by one, whether replies are due, came, or
// are late, and whatever a reply might begin with.
struct SlowCase {
  const char* name;
  std::vector<std::string> keys;
};
const SlowCase slowCases[] = {
    {"Esc [ A",       {"\x1b", "[", "A"}               },
    {"Esc [ 6 ~",     {"\x1b", "[", "6", "~"}          },
    {"Esc [ 2 1 ~",   {"\x1b", "[", "2", "1", "~"}     },
    {"Esc P P",       {"\x1b", "P", "P"}               },
    {"Esc [ ? q",     {"\x1b", "[", "?", "q"}          },
    {"Esc [ > q",     {"\x1b", "[", ">", "q"}          },
    {"Esc P 1 q",     {"\x1b", "P", "1", "q"}          },
    {"Esc P 1 $ r q", {"\x1b", "P", "1", "$", "r", "q"}},
    {"Esc P > | q",   {"\x1b", "P", ">", "|", "q"}     },
    {"Esc ] 2 ; q",   {"\x1b", "]", "2", ";", "q"}     },
    {"Esc _ G q",     {"\x1b", "_", "G", "q"}          },
    {"Esc Esc [ B",   {"\x1b", "\x1b", "[", "B"}       },
};

TEST(InputQueue, APersonsKeysTypedSlowlyActOneByOne) {
  for (const SlowCase& c : slowCases) {
    for (const Replies replies : {none, due, late}) {
      SCOPED_TRACE(std::string(c.name) + ", replies " +
                   std::to_string(static_cast<int>(replies)));
      std::vector<Arrival> arrivals;
      Clock::duration at = 100ms;
      for (const std::string& key : c.keys) {
        arrivals.push_back({key, at});
        at += InputQueue::sequenceTimeout + 10ms;
      }
      InputQueue queue(matchReply);
      queue.expectReplies(replies);
      std::vector<std::string> keys;
      for (const Arrival& arrival : arrivals)
        queue.add(arrival.bytes, Clock::time_point{} + arrival.at);
      // While replies are due, what may begin one waits; once the wait
      // is over, all of it acts as typed.
      const Clock::time_point end = Clock::time_point{} + at + 1s;
      while (const auto item = queue.next(end, 0x7F)) {
        if (item->isKey) keys.push_back(item->key);
      }
      queue.expectReplies(replies == due ? late : replies);
      while (const auto item = queue.next(end, 0x7F)) {
        if (item->isKey) keys.push_back(item->key);
      }
      EXPECT_EQ(keys, c.keys);
    }
  }
}

TEST(InputQueue, KeepsThePausesBetweenReads) {
  for (const TimingCase& c : timingCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keysOf(c.arrivals, c.replies), c.keys);
  }
}

TEST(InputQueue, SettlesWhatIsLeftOnlyWhenItCan) {
  InputQueue queue(matchReply);
  const Clock::time_point start{};
  EXPECT_EQ(queue.settlesIn(start), std::nullopt);  // nothing pending
  queue.add("\x1b", start);
  EXPECT_FALSE(queue.next(start, 0x7F));
  EXPECT_EQ(queue.settlesIn(start + 10ms), InputQueue::escapeTimeout - 10ms);
  queue.add("[", start + 10ms);
  EXPECT_FALSE(queue.next(start + 10ms, 0x7F));
  EXPECT_EQ(queue.settlesIn(start + 10ms), InputQueue::sequenceTimeout);
  queue.expectReplies(Replies::due);  // the rest of a reply may still come
  EXPECT_EQ(queue.settlesIn(start + 10ms), std::nullopt);
  queue.expectReplies(Replies::late);  // it may, but nothing waits for it
  EXPECT_EQ(queue.settlesIn(start + 10ms), InputQueue::sequenceTimeout);
}

// Every byte is looked at once, however much is queued, whatever is known
// of replies, and though the terminal has been quiet since: a megabyte of
// keys is a million keys, in order.
TEST(InputQueue, AFloodIsTakenKeyByKey) {
  for (const Replies replies : {none, due, late}) {
    SCOPED_TRACE(static_cast<int>(replies));
    InputQueue queue(matchReply);
    queue.expectReplies(replies);
    std::string flood;
    for (int i = 0; i < 250'000; ++i)
      flood += "du\x1b[B";
    queue.add(flood, {});
    queue.add("q", Clock::time_point{} + 500ms);  // after a pause
    std::size_t keys = 0;
    std::string last;
    const Clock::time_point later = Clock::time_point{} + 1s;
    while (const auto item = queue.next(later, 0x7F)) {
      ++keys;
      last = item->key;
    }
    EXPECT_EQ(keys, 750'001u);
    EXPECT_EQ(last, "q");
    EXPECT_TRUE(queue.empty());
  }
}

}  // namespace
}  // namespace console
