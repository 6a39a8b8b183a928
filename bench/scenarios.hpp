#pragma once
// One measured session of one program: start, single keys, idle, a flood
// of keys, quit; everything seen from outside the program.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bench/programs.hpp"

namespace bench {

// The single keys, in the order a session sends them, from the first line.
enum class KeyCase {
  lineDown,
  lineUp,
  pageDown,
  pageUp,
  toEnd,
  toStart,
  unboundKey,
  functionKey12
};
inline constexpr std::size_t keyCaseCount = 8;
const char* keyCaseLabel(KeyCase keyCase);

struct KeyAnswer {
  std::size_t bytes = 0;
  std::optional<double> milliseconds;     // to the last byte; none if no bytes
  std::optional<int> topLine;             // read from the screen afterwards
  std::optional<bool> asPredicted;        // by the program's rules
  std::optional<double> cpuMilliseconds;  // the program's, in answer
};

struct SessionResult {
  bool started = false;
  double firstFrameMilliseconds = 0;
  std::size_t firstFrameBytes = 0;
  std::optional<int> firstTopLine;
  std::array<KeyAnswer, keyCaseCount> keys;
  std::optional<double> idleCpuMilliseconds;
  std::optional<long long> idleWakeUps;
  std::size_t idleBytes = 0;
  std::optional<long long> peakResidentKb;
  std::optional<double> floodMilliseconds;
  std::size_t floodBytes = 0;
  std::optional<int> floodTopLine;
  std::optional<int> floodPredictedTop;
  std::optional<double> floodCpuMilliseconds;
  std::size_t exitBytes = 0;
  std::optional<double> exitMilliseconds;
  std::optional<int> exitStatus;  // the exit code, or 128 + signal
};

struct SessionSettings {
  std::chrono::milliseconds quiet{100};
  std::chrono::seconds idle{3};
  std::size_t floodKeys = 10'000;
  bool verbose = false;
};

// The moves of the flood: a fixed, mixed sequence, the same every run.
std::vector<Move> floodMoves(std::size_t count);

SessionResult runSession(const Program& program,
                         const SessionSettings& settings,
                         const std::string& workDir);

// Starts the program, lets it draw and quits it: nothing is recorded.
void warmUp(const Program& program, const SessionSettings& settings,
            const std::string& workDir);

// What the program writes at start, in answer to each single key of a
// session, to the flood and when it quits, in that order.
std::vector<std::string> recordAnswers(const Program& program,
                                       const SessionSettings& settings,
                                       const std::string& workDir);

}  // namespace bench
