#pragma once
// The table of medians (and spreads) over all rounds, the viewer's figures
// against less's and the latency floor's, and the goals the viewer's
// figures are held against.

#include <optional>
#include <string>
#include <vector>

#include "bench/instructions.hpp"
#include "bench/scenarios.hpp"

namespace bench {

struct ProgramResults {
  std::string name;
  std::vector<SessionResult> sessions;  // one per round
};

// Prints the table; `results` starts with the viewer, then less, then any
// other, the floor (named "floor") among them. Returns false when the viewer
// did not start, or a position it must get right (after a key, after the flood)
// was wrong or unreadable.
bool printReport(const std::vector<ProgramResults>& results,
                 const SessionSettings& settings);

// The instructions each kind of key costs, against their budgets.
void printInstructions(
    const std::optional<std::vector<KeyInstructions>>& counts);

}  // namespace bench
