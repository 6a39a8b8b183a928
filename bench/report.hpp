#pragma once
// The tables `make bench` prints: every figure side by side for every
// program, with the goals the viewer's figures are held to.

#include "bench/instructions.hpp"
#include "bench/scenarios.hpp"
#include "bench/system_calls.hpp"

namespace bench {

struct ProgramResults {
  std::string name;
  std::vector<SessionResult> sessions;  // one per round
  // What each key costs where it was counted (the driver: the viewer's).
  std::optional<std::vector<KeyInstructions>> driverInstructions;
  std::optional<std::vector<KeyInstructions>> ptyInstructions;
  std::optional<std::vector<KeySystemCalls>> systemCalls;
};

// Prints the tables of `results`: the viewer's, less's, then the others,
// the floor ("floor") last. Returns false when the viewer did not start, or
// a position it must get right (after a key, the flood) was wrong or unread.
bool printReport(const std::vector<ProgramResults>& results);

}  // namespace bench
