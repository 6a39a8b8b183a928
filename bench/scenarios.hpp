#pragma once
// One measured session of one program: start, single keys, line keys one
// after another, idle, a flood of keys, a paste, quit; everything seen from
// outside the program, each figure named as it is shown.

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

// How a figure is shown and compared: a count (the bytes of an answer
// among them, which are also timed on a slow link); a time in ms or µs,
// with the fastest and the slowest round; a check, which a round passes
// (1) or fails (0); or a state (a line, a status), of which no ratio is
// taken.
enum class Unit { count, bytes, ms, us, check, state };

// One figure of a session, named as the report shows it, with the goal
// the viewer's is held to, written as the report judges it: clauses such
// as "<= 3000", "< 50", "<= 0.3 x less" or "<= less, <= 1.2 x floor", or
// "as the rules say" for a check.
struct Figure {
  std::string label;
  Unit unit;
  std::optional<double> value;  // none where it could not be taken
  std::string goal;
};

struct SessionResult {
  bool started = false;
  std::vector<Figure> figures;  // in the order taken
};

struct SessionSettings {
  std::chrono::milliseconds quiet{100};
  std::chrono::seconds idle{3};
  std::size_t lineKeys = 10'000;
  std::size_t floodKeys = 10'000;
  std::size_t pasteMegabytes = 10;  // of 1,000,000 bytes
  bool verbose = false;
};

// The middle value, or the mean of the two middle ones; none of nothing.
std::optional<double> median(std::vector<double> values);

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
