#pragma once
// The system calls a program makes for each key of the harness, counted by
// `strace -c` while it runs in the benchmark's pty: each case of
// keyScripts() is played twice, with its counted presses and without them,
// and the difference shared out among the keys pressed. A jump is counted
// with the one that undoes it, both in turn, as a jump that changes
// nothing costs less than one that does.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/programs.hpp"
#include "bench/scenarios.hpp"

namespace bench {

struct KeySystemCalls {
  std::string key;  // as keyCaseLabel names it, or "to end, to start"
  double perKey = 0;
  // Each call's share a key, the most made first.
  std::vector<std::pair<std::string, double>> byName;
};

// None when strace is not installed or a run failed.
std::optional<std::vector<KeySystemCalls>> countSystemCalls(
    const Program& program, const SessionSettings& settings,
    const std::string& workDir);

// The calls and their counts in what `strace -c` writes, "total" left out.
std::vector<std::pair<std::string, long>> parseStraceSummary(
    const std::string& text);

}  // namespace bench
