#pragma once
// The guardian's own process, from its fork to its end: what it watches,
// how it sees the program stop and end, and what it gives back.

#include <sys/types.h>

namespace console::linux_console {

// Becomes the guardian of `program`, for the terminal on `terminal`, told
// over `socket`; never returns.
[[noreturn]] void guardProgram(int terminal, int socket, pid_t program);

}  // namespace console::linux_console
