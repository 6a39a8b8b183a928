#include "bench/scenarios.hpp"

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

#include <sys/wait.h>

#include "bench/key_scripts.hpp"
#include "bench/pty_child.hpp"

namespace bench {

namespace {

constexpr int screenColumns = 80;
constexpr int screenRows = 25;
constexpr auto startLimit = std::chrono::seconds(5);
constexpr auto floodLimit = std::chrono::seconds(20);
constexpr auto exitLimit = std::chrono::seconds(5);
constexpr auto answerLimit = std::chrono::seconds(2);
constexpr auto pasteLimit = std::chrono::seconds(60);

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Measures to the last byte, so the quiet period that proved the output had ended is not included.
// Empty when nothing was written.
std::optional<double> millisecondsTo(Clock::time_point from,
                                     const Burst& burst) {
  if (!burst.lastByte) return std::nullopt;
  return millisecondsBetween(from, *burst.lastByte);
}

// The move a key case makes, or none for the keys that change nothing.
std::optional<Move> moveOf(KeyCase keyCase) {
  if (keyCase == KeyCase::unboundKey || keyCase == KeyCase::functionKey12) {
    return std::nullopt;
  }
  // The cast needs Move and KeyCase to number the six moves alike.
  return static_cast<Move>(keyCase);
}

// A death by signal is given as a shell gives it, 128 plus the signal number, so signal 9 becomes
// 137.
std::optional<int> statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return std::nullopt;
}

std::optional<double> cpuMillisecondsBetween(const ProcessSample& before,
                                             const ProcessSample& after) {
  if (!before.cpuNanoseconds || !after.cpuNanoseconds) return std::nullopt;
  return static_cast<double>(*after.cpuNanoseconds - *before.cpuNanoseconds) /
         1e6;
}

// A session's figures as they are taken, each printed at once when asked
// to be.
class Recorder {
 public:
  Recorder(SessionResult& result, const std::string& program, bool verbose)
      : result_(result), program_(program), verbose_(verbose) {}

  template <typename T>
  void operator()(std::string label, Unit unit, T value,
                  std::string goal = "") {
    std::optional<double> number;
    if constexpr (requires { value.has_value(); }) {
      if (value) number = static_cast<double>(*value);
    } else {
      number = static_cast<double>(value);
    }
    if (verbose_ && number) {
      std::printf("  %-10s %-32s %.3f\n", program_.c_str(), label.c_str(),
                  *number);
    }
    result_.figures.push_back(
        {std::move(label), unit, number, std::move(goal)});
  }

 private:
  SessionResult& result_;
  const std::string& program_;
  bool verbose_;
};

// Line keys, each answered before the next is sent, so that every one is
// read and drawn alone: down and up in turn from the first line, where both
// move. The user and system times are the kernel's share-out of the CPU
// time by its timer ticks, so they need many keys.
void playLineKeys(PtyChild& child, const Program& program,
                  const SessionSettings& settings, Recorder& record) {
  std::vector<double> times;
  times.reserve(settings.lineKeys);
  const ProcessSample before = child.sample();
  for (std::size_t n = 0; n < settings.lineKeys; ++n) {
    const Move move = n % 2 == 0 ? Move::lineDown : Move::lineUp;
    const Clock::time_point sent = Clock::now();
    const Burst burst = child.answer(
        child.write(program.keys[static_cast<std::size_t>(move)]), answerLimit);
    if (const std::optional<double> ms = millisecondsTo(sent, burst)) {
      times.push_back(*ms);
    }
  }
  const ProcessSample after = child.sample();
  const auto each = [&settings](std::optional<long long> from,
                                std::optional<long long> to) {
    return from && to ? std::optional(static_cast<double>(*to - *from) / 1e3 /
                                      static_cast<double>(settings.lineKeys))
                      : std::nullopt;
  };
  record("line keys, CPU µs a key", Unit::us,
         each(before.cpuNanoseconds, after.cpuNanoseconds), "<= 0.8 x less");
  record("line keys, user µs a key", Unit::us,
         each(before.userNanoseconds, after.userNanoseconds));
  record("line keys, system µs a key", Unit::us,
         each(before.systemNanoseconds, after.systemNanoseconds));
  record("line keys, median ms", Unit::ms, median(times), "<= 0.9 x less");
}

// A paste typed all at once, its text repeated to its size, then a line key
// typed after it: the answer, the last output, comes once the program has
// worked through both. Marked, the paste comes as a terminal sends it when
// the program has asked for pastes to be marked; unmarked, as one that
// cannot mark them sends it, as keys.
void playPaste(PtyChild& child, const Program& program,
               const SessionSettings& settings, bool marked, Recorder& record) {
  const std::size_t size = settings.pasteMegabytes * 1'000'000;
  std::string paste;
  paste.reserve(size + 12);
  if (marked) paste += "\x1b[200~";
  while (paste.size() < size)
    paste += program.pasteText;
  paste.resize(size);
  if (marked) paste += "\x1b[201~";
  const ProcessSample before = child.sample();
  child.write(paste);
  const Clock::time_point ended = Clock::now();
  Burst burst =
      child.write(program.keys[static_cast<std::size_t>(Move::lineDown)]);
  burst += child.settle(settings.quiet, pasteLimit, burst.lastByte);
  const ProcessSample after = child.sample();
  const std::string kind = marked ? "marked paste" : "paste as keys";
  if (const std::optional<double> cpu = cpuMillisecondsBetween(before, after)) {
    record(kind + ", CPU ms a MB", Unit::ms,
           *cpu / static_cast<double>(settings.pasteMegabytes),
           marked ? "<= 30" : "");
  }
  record(kind + ", key after it, ms", Unit::ms, millisecondsTo(ended, burst),
         marked ? "<= 500" : "");
}

std::string shown(std::optional<int> top) {
  return top ? std::to_string(*top) : "?";
}

ChildSetup setupFor(const Program& program, const std::string& workDir) {
  return {program.argv, childEnvironment(workDir), workDir, screenColumns,
          screenRows};
}

}  // namespace

const char* keyCaseLabel(KeyCase keyCase) {
  switch (keyCase) {
    case KeyCase::lineDown:
      return "line down";
    case KeyCase::lineUp:
      return "line up";
    case KeyCase::pageDown:
      return "page down";
    case KeyCase::pageUp:
      return "page up";
    case KeyCase::toEnd:
      return "to end";
    case KeyCase::toStart:
      return "to start";
    case KeyCase::unboundKey:
      return "unbound key";
    case KeyCase::functionKey12:
      return "F12";
  }
  return "?";
}

std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid]
                                : (values[mid - 1] + values[mid]) / 2;
}

std::vector<Move> floodMoves(std::size_t count) {
  // A random walk over the whole document that hits both ends now and
  // then: single lines mostly, pages often, jumps rarely. mt19937 gives
  // the same numbers everywhere, so every run sends the same keys.
  std::mt19937 numbers(20240611);
  std::vector<Move> moves;
  moves.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The remainder is taken directly because the standard fixes the numbers of mt19937 but not
    // those of its distributions, which can differ between libraries.
    const unsigned roll = static_cast<unsigned>(numbers() % 100);
    Move move = Move::toStart;
    // The bounds add up: 35 in 100 for each line move, 12 for each page move and 3 for the end.
    // Rolls of 97 to 99 pass every test and keep the initial toStart.
    if (roll < 35) {
      move = Move::lineDown;
    } else if (roll < 70) {
      move = Move::lineUp;
    } else if (roll < 82) {
      move = Move::pageDown;
    } else if (roll < 94) {
      move = Move::pageUp;
    } else if (roll < 97) {
      move = Move::toEnd;
    }
    moves.push_back(move);
  }
  return moves;
}

SessionResult runSession(const Program& program,
                         const SessionSettings& settings,
                         const std::string& workDir) {
  SessionResult result;
  Recorder record(result, program.name, settings.verbose);
  // The output is only kept while the program runs and parsed when the
  // screen is read, so that the harness takes as little CPU as it can
  // while the figures are taken.
  std::string unparsed;
  ScreenModel screen(screenColumns, screenRows);
  const auto topLine = [&]() {
    screen.feed(unparsed);
    unparsed.clear();
    return program.topLine(screen);
  };
  PtyChild child(setupFor(program, workDir),
                 [&unparsed](std::string_view bytes) { unparsed += bytes; });

  // The first frame: everything up to the first quiet period.
  const Burst first = child.settle(settings.quiet, startLimit);
  if (!first.lastByte) return result;
  result.started = true;
  record("first frame, ms", Unit::ms,
         millisecondsBetween(child.startedAt(), *first.lastByte), "<= less");
  record("first frame, bytes", Unit::bytes, first.bytes, "<= 3000");

  // Each key's bytes no more than the viewer wrote before its renderer was
  // rewritten; keys that change nothing, none (and so no time).
  constexpr int byteBudgets[keyCaseCount]{164,  167,  1490, 1490,
                                          1473, 1461, 0,    0};
  std::optional<int> top = topLine();
  std::optional<double> keysCpu = 0.0;
  std::optional<bool> keysAsPredicted;
  for (std::size_t i = 0; i < keyCaseCount; ++i) {
    const auto keyCase = static_cast<KeyCase>(i);
    const std::string key = keyCaseLabel(keyCase);
    const ProcessSample cpuBefore = child.sample();
    const Clock::time_point sent = Clock::now();
    Burst burst = child.write(keyBytes(program, keyCase));
    burst += child.settle(settings.quiet, settings.quiet, burst.lastByte);
    const std::optional<double> cpu =
        cpuMillisecondsBetween(cpuBefore, child.sample());
    record(key + ", bytes", Unit::bytes, burst.bytes,
           "<= " + std::to_string(byteBudgets[i]));
    record(key + ", ms", Unit::ms, millisecondsTo(sent, burst),
           byteBudgets[i] > 0 ? "<= less, <= 1.2 x floor" : "");
    keysCpu = cpu && keysCpu ? std::optional(*keysCpu + *cpu) : std::nullopt;
    const std::optional<int> shownTop = topLine();
    std::optional<bool> asPredicted;
    if (top) {
      const std::optional<Move> move = moveOf(keyCase);
      const std::optional<int> predicted =
          move ? program.predictedTop(*top, *move) : top;
      if (predicted) asPredicted = shownTop == predicted;
    }
    if (asPredicted)
      keysAsPredicted = keysAsPredicted.value_or(true) && *asPredicted;
    top = shownTop;
    if (settings.verbose) {
      std::printf("  %-10s %-12s CPU %.3f ms, top %s%s\n", program.name.c_str(),
                  key.c_str(), cpu.value_or(0.0), shown(top).c_str(),
                  asPredicted == false ? " (not as predicted)" : "");
    }
  }
  record("the 8 keys, CPU ms", Unit::ms, keysCpu);
  record("positions after keys", Unit::check, keysAsPredicted,
         "as the rules say");

  if (settings.lineKeys > 0) {
    playLineKeys(child, program, settings, record);
    top = topLine();  // one line down after an odd count
  }

  // Idle: no input for a while; what did it cost?
  const ProcessSample before = child.sample();
  const std::size_t idleBytes = child.idle(settings.idle).bytes;
  const ProcessSample after = child.sample();
  record("idle 3 s, CPU ms", Unit::ms, cpuMillisecondsBetween(before, after),
         "<= 0");
  if (before.voluntarySwitches && after.voluntarySwitches) {
    record("idle 3 s, wake-ups", Unit::count,
           *after.voluntarySwitches - *before.voluntarySwitches, "<= 0");
  }
  record("idle 3 s, bytes", Unit::count, idleBytes);

  // The flood: all keys written at once, as fast as the terminal takes
  // them, while the program's output is read.
  std::string flood;
  std::optional<int> predicted = top;
  for (const Move move : floodMoves(settings.floodKeys)) {
    flood += program.keys[static_cast<std::size_t>(move)];
    if (predicted) predicted = program.predictedTop(*predicted, move);
  }
  const Clock::time_point floodStart = Clock::now();
  Burst floodOutput = child.write(flood);
  floodOutput += child.settle(settings.quiet, floodLimit, floodOutput.lastByte);
  const ProcessSample last = child.sample();
  record("flood, ms to settle", Unit::ms,
         millisecondsTo(floodStart, floodOutput), "< 50");
  // Far fewer bytes than a frame a key: a first frame (at most 3,000 bytes)
  // for 100 keys.
  record("flood, bytes", Unit::bytes, floodOutput.bytes,
         "<= " + std::to_string(settings.floodKeys * 30));
  record("flood, CPU ms", Unit::ms, cpuMillisecondsBetween(after, last));
  const std::optional<int> floodTop = topLine();
  record("flood, final top line", Unit::state, floodTop);
  if (predicted) {
    record("flood, final position", Unit::check, floodTop == predicted,
           "as the rules say");
  }
  // Before the paste, which the program may hold in memory for a while.
  record("peak resident, kB", Unit::count, last.peakResidentKb, "<= less");

  if (!program.pasteText.empty() && settings.pasteMegabytes > 0) {
    if (child.marksPastes()) playPaste(child, program, settings, true, record);
    playPaste(child, program, settings, false, record);
  }

  // Quit.
  const Clock::time_point quitSent = Clock::now();
  const Burst quitOutput = child.write(program.quitKeys);
  const ExitResult exit = child.waitForExit(exitLimit);
  record("exit, bytes", Unit::bytes, quitOutput.bytes + exit.output.bytes);
  record("exit, ms", Unit::ms, millisecondsBetween(quitSent, exit.reapedAt));
  if (exit.exited) {
    record("exit, status", Unit::state, statusOf(exit.waitStatus), "<= 0");
  }
  return result;
}

// Starts the program, waits for its first frame and quits it, dropping the output and measuring
// nothing.
void warmUp(const Program& program, const SessionSettings& settings,
            const std::string& workDir) {
  PtyChild child(setupFor(program, workDir), [](std::string_view) {});
  if (!child.settle(settings.quiet, startLimit).lastByte) return;
  child.write(program.quitKeys);
  child.waitForExit(exitLimit);
}

std::vector<std::string> recordAnswers(const Program& program,
                                       const SessionSettings& settings,
                                       const std::string& workDir) {
  std::string output;
  PtyChild child(setupFor(program, workDir),
                 [&output](std::string_view bytes) { output += bytes; });
  std::vector<std::string> answers;
  if (!child.settle(settings.quiet, startLimit).lastByte) return answers;
  answers.push_back(std::exchange(output, {}));
  for (std::size_t i = 0; i < keyCaseCount; ++i) {
    const Burst burst = child.write(keyBytes(program, static_cast<KeyCase>(i)));
    child.settle(settings.quiet, settings.quiet, burst.lastByte);
    answers.push_back(std::exchange(output, {}));
  }
  std::string flood;
  for (const Move move : floodMoves(settings.floodKeys))
    flood += program.keys[static_cast<std::size_t>(move)];
  const Burst burst = child.write(flood);
  child.settle(settings.quiet, floodLimit, burst.lastByte);
  answers.push_back(std::exchange(output, {}));
  child.write(program.quitKeys);
  child.waitForExit(exitLimit);
  answers.push_back(std::exchange(output, {}));
  return answers;
}

}  // namespace bench
