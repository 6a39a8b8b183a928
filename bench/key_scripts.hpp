#pragma once
// The keys played to count what each key of the harness costs a program
// from outside it (its instructions under callgrind, its system calls under
// strace): for each key case, the moves that bring the window where the
// case starts, and the key pressed again and again, each press after the
// moves that undo the one before where the key would otherwise do nothing.
// The cases of the viewer's own instruction driver, key_instructions.cpp.

#include <string>
#include <vector>

#include "bench/programs.hpp"
#include "bench/scenarios.hpp"

namespace bench {

struct KeyScript {
  KeyCase keyCase;
  std::vector<Move> setUp;   // once, first
  std::vector<Move> before;  // before each press of the key
  int presses;               // counted, after one press that is not
};

const std::vector<KeyScript>& keyScripts();

// The bytes of a key case in this program.
std::string keyBytes(const Program& program, KeyCase keyCase);

struct Press {
  std::string bytes;
  bool counted;  // one of the script's counted presses of its key
};

// The presses of a script, in order, each to be answered before the next.
// Without `counted`, the counted presses are left out with the moves before
// each, so that a count with them less one without is what they cost with
// those moves: what `pressesCounted` presses cost.
std::vector<Press> pressesOf(const KeyScript& script, const Program& program,
                             bool counted = true);
int pressesCounted(const KeyScript& script);

}  // namespace bench
