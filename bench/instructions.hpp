#pragma once
// The instructions the viewer spends on each kind of key, counted by
// callgrind in zelvorand_key_instructions: the same for the same binary
// whatever else the machine is doing.

#include <optional>
#include <string>
#include <vector>

#include "bench/programs.hpp"

namespace bench {

struct KeyInstructions {
  std::string key;  // as the driver names it: "line down", "page up", ...
  double perKey = 0;
};

// Runs the driver under valgrind in `workDir`; none when valgrind is not
// installed or the run failed.
std::optional<std::vector<KeyInstructions>> countInstructions(
    const std::string& driverPath, const std::string& workDir);

// The same for a program itself, run under callgrind in the benchmark's
// pty and played the keys of keyScripts(): each press is counted from the
// program's wait for it to its wait for the next (callgrind writes its
// counts out whenever the program enters read, poll, ppoll or select).
// Warm, as in the driver: every case's first press is not counted. None
// when valgrind is not installed or the run failed.
std::optional<std::vector<KeyInstructions>> countInstructionsInPty(
    const Program& program, const std::string& workDir);

}  // namespace bench
