#pragma once
// The table of medians over all rounds, the viewer's figures against
// less's, and the goals the viewer's figures are held against.

#include <string>
#include <vector>

#include "bench/scenarios.hpp"

namespace bench {

struct ProgramResults {
  std::string name;
  std::vector<SessionResult> sessions;  // one per round
};

// Prints the table; `results` starts with the viewer, then less, then any
// other. Returns false when the viewer did not start, or a position it
// must get right (after a key, after the flood) was wrong or unreadable.
bool printReport(const std::vector<ProgramResults>& results,
                 const SessionSettings& settings);

}  // namespace bench
