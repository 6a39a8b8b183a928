#pragma once
// The Linux console's keymap, read from the kernel entry by entry: the
// entries its keys look at, and the accent table.

#include <optional>

#include "console/terminal/linux_console/keymap.hpp"

namespace console::linux_console {

// The keymap of the console behind `fd`; nothing when it cannot be read
// (no console there). Unicode entries read as holes unless the console's
// keyboard is in K_UNICODE mode: the kernel hands them out in no other.
std::optional<Keymap> readKeymap(int fd);

}  // namespace console::linux_console
