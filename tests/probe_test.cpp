#include "console/terminal/probe.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/terminal/key_decoder.hpp"
#include "tests/support/recorded_replies.hpp"

namespace console {
namespace {

using testing::recordedReplies;

// The reader after `chunks`, each taken as one read.
struct Read {
  TerminalReplies replies;
  bool answered;
  std::string typed;
};
Read readAll(const std::vector<std::string>& chunks) {
  ProbeReader reader;
  for (const std::string& chunk : chunks)
    reader.take(chunk);
  return {reader.replies(), reader.answered(), reader.takeTyped()};
}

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
    const Read whole = readAll({recorded.bytes});
    EXPECT_TRUE(whole.answered);
    EXPECT_EQ(whole.typed, "");
    ASSERT_TRUE(whole.replies.primary.has_value());

    // Byte by byte, as a slow link may bring them, they read the same.
    std::vector<std::string> bytes;
    for (const char c : recorded.bytes)
      bytes.emplace_back(1, c);
    const Read split = readAll(bytes);
    EXPECT_EQ(split.replies, whole.replies);
    EXPECT_TRUE(split.answered);
    EXPECT_EQ(split.typed, "");
  }
}

TEST(ProbeReader, TakesEachReplyApart) {
  const Read xterm = readAll({testing::replies::xterm});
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

  const Read kitty = readAll({testing::replies::kitty});
  EXPECT_EQ(kitty.replies.keyboardFlags, 0);
  // An empty last parameter counts as 0, as in any control sequence.
  EXPECT_EQ(kitty.replies.primary, (std::vector<int>{62, 0}));

  // VTE refuses the SGR request (0$r): taken as no answer to it.
  const Read vte = readAll({testing::replies::vte});
  EXPECT_FALSE(vte.replies.graphicRendition.has_value());
  EXPECT_EQ(vte.replies.modes, (std::map<int, int>{
                                   {2026, 4}
  }));
}

struct TypedCase {
  const char* name;
  std::vector<std::string> chunks;  // as they arrive, one read each
  std::string typed;                // what is left for the key decoder
  bool answered;
};

const TypedCase typedCases[] = {
    {"keys before the replies",
     {"q\x1b[B", "\x1b[0n\x1b[?1;2c"},
     "q\x1b[B",                                                                                        true },
    {"keys between replies, in order",
     {"\x1b[>41;379;0c"
      "d",
      "\x1b[0n"
      "u\x1b[?1;2c"},
     "du",                                                                                             true },
    {"a key inside a read of replies",
     {"\x1b[>84;0;0cq\x1b[0n\x1b[?1;2c"},
     "q",                                                                                              true },
    {"keys after the last reply, in the same read",
     {"\x1b[?1;2ch\x1b[6~"},
     "h\x1b[6~",                                                                                       true },
    {"keys after the last reply, later",                                  {"\x1b[?1;2c", "e"}, "e",    true },
    {"a late reply after the last one is typed, for the decoder to drop",
     {"\x1b[?1;2c", "\x1bP1$r0m\x1b\\"},
     "\x1bP1$r0m\x1b\\",                                                                               true },
    {"Esc right before a reply stays an Esc",
     {"\x1b", "\x1b[?1;2c"},
     "\x1b",                                                                                           true },
    {"Esc alone while no reply came",                                     {"\x1b"},            "\x1b", false},
    {"a reply cut off when the wait ends is left whole for the decoder",
     {"\x1b[>41;37"},
     "\x1b[>41;37",                                                                                    false},
    {"a sequence the probe did not ask for",
     {"\x1b[?1;1R"
      "\x1b]11;rgb:0/0/0\a",
      "\x1b[?6c"},
     "\x1b[?1;1R\x1b]11;rgb:0/0/0\a",                                                                  true },
    {"no reply at all: every byte typed",
     {"x", "\x1bOB", "\x1b[1;5F"},
     "x\x1bOB\x1b[1;5F",                                                                               false},
};

TEST(ProbeReader, KeepsEverythingTypedInOrder) {
  for (const TypedCase& c : typedCases) {
    SCOPED_TRACE(c.name);
    const Read read = readAll(c.chunks);
    EXPECT_EQ(read.typed, c.typed);
    EXPECT_EQ(read.answered, c.answered);
  }
}

TEST(ProbeReader, TypedBytesDecodeAsWithoutTheReplies) {
  // A reply of 300 bytes is cut by the key decoder's bound: the reader
  // passes it on, and the decoder drops it whole, as it would have.
  const std::string longVersion = "\x1bP>|" + std::string(300, 'q') + "\x1b\\";
  const Read read =
      readAll({"d", longVersion, "\x1b[0n", "u", "\x1b[?1;2c", "q"});
  EXPECT_EQ(keysOf(read.typed), (std::vector<std::string>{"d", "u", "q"}));
  EXPECT_TRUE(read.answered);
  EXPECT_FALSE(read.replies.version.has_value());
}

TEST(ProbeReader, TakingTheTypedBytesEmptiesThem) {
  ProbeReader reader;
  reader.take("q");
  EXPECT_EQ(reader.takeTyped(), "q");
  EXPECT_EQ(reader.takeTyped(), "");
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
