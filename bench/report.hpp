#pragma once
// The table of medians (and spreads) over all rounds, the viewer's figures
// against less's and the latency floor's, and the goals the viewer's
// figures are held against.

#include <optional>
#include <string>
#include <vector>

#include "bench/instructions.hpp"
#include "bench/scenarios.hpp"
#include "bench/system_calls.hpp"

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

// What a count gave for one program, if it could be taken.
template <typename Count>
struct ProgramCount {
  std::string name;
  std::optional<std::vector<Count>> keys;
};

// The instructions each kind of key costs: counted in the viewer's own
// driver, against their budgets, and in each program run in the pty.
void printInstructions(
    const std::optional<std::vector<KeyInstructions>>& driver,
    const std::vector<ProgramCount<KeyInstructions>>& inPty);

// The system calls each kind of key costs each program, the viewer's
// against their budget.
void printSystemCalls(const std::vector<ProgramCount<KeySystemCalls>>& counts);

}  // namespace bench
