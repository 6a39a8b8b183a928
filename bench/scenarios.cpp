#include "bench/scenarios.hpp"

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

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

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
  return static_cast<Move>(keyCase);
}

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

std::vector<Move> floodMoves(std::size_t count) {
  // A random walk over the whole document that hits both ends now and
  // then: single lines mostly, pages often, jumps rarely. mt19937 gives
  // the same numbers everywhere, so every run sends the same keys.
  std::mt19937 numbers(20240611);
  std::vector<Move> moves;
  moves.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned roll = static_cast<unsigned>(numbers() % 100);
    Move move = Move::toStart;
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
  result.firstFrameBytes = first.bytes;
  result.firstFrameMilliseconds =
      millisecondsBetween(child.startedAt(), *first.lastByte);
  result.firstTopLine = topLine();
  if (settings.verbose) {
    std::printf("  %-10s first frame %zu bytes %.3f ms, top %s\n",
                program.name.c_str(), first.bytes,
                result.firstFrameMilliseconds,
                shown(result.firstTopLine).c_str());
  }

  std::optional<int> top = result.firstTopLine;
  for (std::size_t i = 0; i < keyCaseCount; ++i) {
    const auto keyCase = static_cast<KeyCase>(i);
    KeyAnswer& answer = result.keys[i];
    const ProcessSample cpuBefore = child.sample();
    const Clock::time_point sent = Clock::now();
    Burst burst = child.write(keyBytes(program, keyCase));
    burst += child.settle(settings.quiet, settings.quiet, burst.lastByte);
    answer.cpuMilliseconds = cpuMillisecondsBetween(cpuBefore, child.sample());
    answer.bytes = burst.bytes;
    answer.milliseconds = millisecondsTo(sent, burst);
    answer.topLine = topLine();
    if (top) {
      const std::optional<Move> move = moveOf(keyCase);
      const std::optional<int> predicted =
          move ? program.predictedTop(*top, *move) : top;
      if (predicted) answer.asPredicted = answer.topLine == predicted;
    }
    top = answer.topLine;
    if (settings.verbose) {
      std::printf("  %-10s %-12s %6zu bytes %8.3f ms (CPU %.3f ms), top %s%s\n",
                  program.name.c_str(), keyCaseLabel(keyCase), answer.bytes,
                  answer.milliseconds.value_or(0.0),
                  answer.cpuMilliseconds.value_or(0.0), shown(top).c_str(),
                  answer.asPredicted == false ? " (not as predicted)" : "");
    }
  }

  // Idle: no input for a while; what did it cost?
  const ProcessSample before = child.sample();
  result.idleBytes = child.idle(settings.idle).bytes;
  const ProcessSample after = child.sample();
  result.idleCpuMilliseconds = cpuMillisecondsBetween(before, after);
  if (before.voluntarySwitches && after.voluntarySwitches) {
    result.idleWakeUps = *after.voluntarySwitches - *before.voluntarySwitches;
  }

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
  result.floodCpuMilliseconds = cpuMillisecondsBetween(after, last);
  result.floodBytes = floodOutput.bytes;
  result.floodMilliseconds = millisecondsTo(floodStart, floodOutput);
  result.floodTopLine = topLine();
  result.floodPredictedTop = predicted;
  if (settings.verbose) {
    std::printf(
        "  %-10s flood %zu bytes %.3f ms (CPU %.3f ms), top %s (predicted "
        "%s)\n",
        program.name.c_str(), floodOutput.bytes,
        result.floodMilliseconds.value_or(0.0),
        result.floodCpuMilliseconds.value_or(0.0),
        shown(result.floodTopLine).c_str(), shown(predicted).c_str());
  }

  // Quit.
  const Clock::time_point quitSent = Clock::now();
  const Burst quitOutput = child.write(program.quitKeys);
  const ExitResult exit = child.waitForExit(exitLimit);
  result.exitBytes = quitOutput.bytes + exit.output.bytes;
  result.exitMilliseconds = millisecondsBetween(quitSent, exit.reapedAt);
  if (exit.exited) result.exitStatus = statusOf(exit.waitStatus);
  result.peakResidentKb = last.peakResidentKb;
  if (!result.peakResidentKb) result.peakResidentKb = exit.usage.ru_maxrss;
  return result;
}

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
