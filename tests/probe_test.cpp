#include "console/terminal/probe/probe.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/terminal/input/key_decoder.hpp"
#include "tests/support/probe_reading.hpp"
#include "tests/support/recorded_replies.hpp"

namespace console {
namespace {

using testing::ProbeReading;
using testing::readProbe;
using testing::recordedReplies;

const std::string down{'\0', 'P'};
const std::string extendedShiftF3{'\0', 'V'};

// The keys the key decoder makes of `bytes`, the terminal quiet at the end.
std::vector<std::string> keysOf(std::string bytes) {
  std::vector<std::string> keys;
  KeyDecoderSettings settings;
  while (!bytes.empty()) {
    const Decoded decoded = decodeKey(bytes, true, settings);
    bytes.erase(0, decoded.used);
    settings.skipping = decoded.cut;
    if (decoded.kind == Decoded::Kind::key) keys.push_back(decoded.key);
  }
  return keys;
}

TEST(ProbeReader, ReadsEachRecordedTerminalsRepliesWhole) {
  for (const auto& recorded : recordedReplies) {
    SCOPED_TRACE(recorded.terminal);
    const ProbeReading whole = readProbe({recorded.bytes});
    EXPECT_TRUE(whole.answered);
    EXPECT_EQ(whole.keys, std::vector<std::string>{});
    ASSERT_TRUE(whole.replies.primary.has_value());

    // Byte by byte, as a slow link may bring them, they read the same.
    std::vector<std::string> bytes;
    for (const char c : recorded.bytes)
      bytes.emplace_back(1, c);
    const ProbeReading split = readProbe(bytes);
    EXPECT_EQ(split.replies, whole.replies);
    EXPECT_TRUE(split.answered);
    EXPECT_EQ(split.keys, std::vector<std::string>{});
  }
}

TEST(ProbeReader, TakesEachReplyApart) {
  const ProbeReading xterm = readProbe({testing::replies::xterm});
  EXPECT_EQ(xterm.replies.version, "XTerm(379)");
  EXPECT_EQ(xterm.replies.secondary, (std::vector<int>{41, 379, 0}));
  EXPECT_EQ(xterm.replies.modes, (std::map<int, int>{
                                     {2026, 0}
  }));
  EXPECT_EQ(xterm.replies.graphicRendition, "0;48:2::1:2:3");
  EXPECT_TRUE(xterm.replies.statusReported);
  EXPECT_EQ(xterm.replies.primary,
            (std::vector<int>{64, 1, 2, 6, 9, 15, 16, 17, 18, 21, 22, 28}));
  EXPECT_FALSE(xterm.replies.keyboardFlags.has_value());

  const ProbeReading kitty = readProbe({testing::replies::kitty});
  EXPECT_EQ(kitty.replies.keyboardFlags, 0);
  // An empty last parameter counts as 0, as in any control sequence.
  EXPECT_EQ(kitty.replies.primary, (std::vector<int>{62, 0}));

  // VTE refuses the SGR request (0$r): taken as no answer to it.
  const ProbeReading vte = readProbe({testing::replies::vte});
  EXPECT_FALSE(vte.replies.graphicRendition.has_value());
  EXPECT_EQ(vte.replies.modes, (std::map<int, int>{
                                   {2026, 4}
  }));
}

struct TypedCase {
  const char* name;
  std::vector<std::string> chunks;  // as they arrive, one read each
  std::vector<std::string> keys;    // what was typed
  bool answered;
};

const TypedCase typedCases[] = {
    {"keys before the replies",
     {"q\x1b[B", "\x1b[0n\x1b[?1;2c"},
     {"q", down},
     true                                                                                           },
    {"keys between replies, in order",
     {"\x1b[>41;379;0c"
      "d",
      "\x1b[0n"
      "u\x1b[?1;2c"},
     {"d", "u"},
     true                                                                                           },
    {"a key inside a read of replies",
     {"\x1b[>84;0;0cq\x1b[0n\x1b[?1;2c"},
     {"q"},
     true                                                                                           },
    {"keys after the last reply, in the same read",
     {"\x1b[?1;2ch\x1b[6~"},
     {"h", {'\0', 'Q'}},
     true                                                                                           },
    {"keys after the last reply, later",                            {"\x1b[?1;2c", "e"}, {"e"}, true},
    {"a late reply after the last one is no key",
     {"\x1b[?1;2c", "\x1bP1$r0m\x1b\\"},
     {},
     true                                                                                           },
    {"Esc right before a reply stays an Esc",
     {"\x1b", "\x1b[?1;2c"},
     {"\x1b"},
     true                                                                                           },
    {"Esc alone while no reply came waits to be told from a reply",
     {"\x1b"},
     {},
     false                                                                                          },
    {"a reply cut off when the wait ends waits for its end",
     {"\x1b[>41;37"},
     {},
     false                                                                                          },
    {"a sequence the probe did not ask for",
     {"\x1b[?1;1R"
      "\x1b]11;rgb:0/0/0\a",
      "\x1b[?6c"},
     {},
     true                                                                                           },
    {"no reply at all: every key typed",
     {"x", "\x1bOB", "\x1b[1;5F"},
     {"x", down, {'\0', 'u'}},
     false                                                                                          },
};

TEST(ProbeReader, KeepsEverythingTypedInOrder) {
  for (const TypedCase& c : typedCases) {
    SCOPED_TRACE(c.name);
    const ProbeReading reading = readProbe(c.chunks);
    EXPECT_EQ(reading.keys, c.keys);
    EXPECT_EQ(reading.answered, c.answered);
  }
}

TEST(ProbeReader, TypedKeysAreThoseWithoutTheReplies) {
  // A reply of 300 bytes is cut by the key decoder's bound: it is dropped
  // whole, as it would have been without the probe.
  const std::string longVersion = "\x1bP>|" + std::string(300, 'q') + "\x1b\\";
  const ProbeReading reading =
      readProbe({"d", longVersion, "\x1b[0n", "u", "\x1b[?1;2c", "q"});
  EXPECT_EQ(reading.keys, (std::vector<std::string>{"d", "u", "q"}));
  EXPECT_TRUE(reading.answered);
  EXPECT_FALSE(reading.replies.version.has_value());
}

// Asked again after a stop, the probe is answered by the first answer that
// comes, whether the stop lost the first one or only held it back; a
// second one may still be on its way.
TEST(ProbeReader, AskedAgainIsAnsweredByOneAnswer) {
  ProbeReader reader;
  InputQueue input;
  reader.askedAgain();
  input.add("\x1b[?6c", {});
  reader.take(*input.next({}, 0x7F));
  EXPECT_TRUE(reader.answered());
  EXPECT_FALSE(reader.allAnswered());
  input.add("\x1b[?6cd", {});
  reader.take(*input.next({}, 0x7F));
  EXPECT_TRUE(reader.allAnswered());
  EXPECT_EQ(reader.take(*input.next({}, 0x7F)), "d");
}

// The cursor position report reads like F3 with modifiers; while the
// answer is due it is the answer, and after it a key again.
TEST(ProbeReader, TakesTheCursorPositionAsAReply) {
  const ProbeReading reading =
      readProbe({"\x1b[1;3R", "\x1b[5;2R\x1b[?1;2c", "\x1b[1;2R"});
  EXPECT_EQ(reading.replies.cursorPositions, (std::vector<std::pair<int, int>>{
                                                 {1, 3},
                                                 {5, 2}
  }));
  EXPECT_EQ(reading.keys, std::vector<std::string>{extendedShiftF3});
}

struct MatchCase {
  std::string bytes;
  ReplyMatch::Kind kind;
  const char* after = "";  // what follows a whole one
};

// How far bytes go as a reply the probe asks for: the start of one, one
// whole (and what follows it), or none (a key, or a reply never asked for).
const MatchCase matchCases[] = {
    {"\x1b",                     ReplyMatch::Kind::partial},
    {"\x1b[",                    ReplyMatch::Kind::partial},
    {"\x1b[?64;1",               ReplyMatch::Kind::partial},
    {"\x1b[?64;1;2c",            ReplyMatch::Kind::whole  },
    {"\x1b[?64;1;2c",            ReplyMatch::Kind::whole,   "d"},
    {"\x1b[>41;379;0c",                          ReplyMatch::Kind::whole                                  },
    {"\x1b[?2026;2$y",                          ReplyMatch::Kind::whole },
    {"\x1b[?2026;2$",                          ReplyMatch::Kind::partial                                   },
    {"\x1b[?0u",                          ReplyMatch::Kind::whole      },
    {"\x1b[0n",                          ReplyMatch::Kind::whole                                    },
    {"\x1b[12;30R",                          ReplyMatch::Kind::whole  },
    {"\x1bP>|XTerm(379)\x1b\\",                          ReplyMatch::Kind::whole,                         "\x1b[0n"},
    {"\x1bP>|XTerm(3",                 ReplyMatch::Kind::partial                 },
    {"\x1bP1$r0;48:2::1:2:3m\x1b\\",ReplyMatch::Kind::whole},
    {"\x1bP0$r\x1b\\",                   ReplyMatch::Kind::whole                                                   },
    {"\x1bP1",ReplyMatch::Kind::partial},
    {"\x1b[A",                 ReplyMatch::Kind::none                                                                                   },
    {"\x1b[6~",ReplyMatch::Kind::none},
    {"\x1b[?q",                 ReplyMatch::Kind::none                                                                                                                },
    {"\x1bPP",ReplyMatch::Kind::none},
    {"\x1bP1q",                 ReplyMatch::Kind::none                                                                                                                                             },
    {"\x1b]11;rgb:0/0/0\a",ReplyMatch::Kind::none},
    {"\x1b_Gi=31;OK\x1b\\",                 ReplyMatch::Kind::none                                                                                                                                                                          },
    {"\x1b\x1b[?1;2c",ReplyMatch::Kind::none},
    {"\x1bP>|text\x1bq",                 ReplyMatch::Kind::none                                                                                                                                                                                                       },
    {"d",ReplyMatch::Kind::none},
};

TEST(ProbeReplies, MatchByTheirShape) {
  for (const MatchCase& c : matchCases) {
    SCOPED_TRACE(c.bytes.substr(1));
    const ReplyMatch match = matchReply(c.bytes + c.after);
    EXPECT_EQ(match.kind, c.kind);
    if (c.kind == ReplyMatch::Kind::whole) {
      EXPECT_EQ(match.length, c.bytes.size());
    }
  }
  // A body past any reply's length is none.
  EXPECT_EQ(matchReply("\x1bP>|" + std::string(300, 'x')).kind,
            ReplyMatch::Kind::none);
}

// After the wait has ended, replies go to the key decoder: each recorded
// reply must be dropped whole there, and the keys around it kept.
TEST(ProbeReader, EveryRecordedReplyArrivingLateIsNoKey) {
  for (const auto& recorded : recordedReplies) {
    SCOPED_TRACE(recorded.terminal);
    EXPECT_EQ(keysOf("d" + recorded.bytes + "u"),
              (std::vector<std::string>{"d", "u"}));
  }
}

}  // namespace
}  // namespace console
