#pragma once
// Writing bytes to a terminal whole, with the patience the writer can
// afford: the session waits for a terminal that is slow to read, while a
// signal handler or the Linux console's guardian, giving the terminal back
// on the way out, must not be held by one that never reads. POSIX, and
// async-signal-safe.

#include <string_view>

namespace console::posix {

enum class Patience {
  untilWritten,  // wait as long as the terminal takes
  briefly,       // what it takes within a short grace; the rest is dropped
};

// False when the descriptor did not take them all: the write failed, or,
// briefly, the grace ran out. Briefly, the descriptor is made non-blocking
// for the while and put back after.
bool writeAll(int fd, std::string_view bytes, Patience patience);

}  // namespace console::posix
