#pragma once
// The instructions the viewer spends on each kind of key, counted by
// callgrind in zelvorand_key_instructions: the same for the same binary
// whatever else the machine is doing.

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct KeyInstructions {
  std::string key;  // as the driver names it: "line down", "page up", ...
  double perKey = 0;
};

// Runs the driver under valgrind in `workDir`; none when valgrind is not
// installed or the run failed.
std::optional<std::vector<KeyInstructions>> countInstructions(
    const std::string& driverPath, const std::string& workDir);

}  // namespace bench
