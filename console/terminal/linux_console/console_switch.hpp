#pragma once
// The Linux virtual consoles as the kernel numbers them: which one a
// terminal is, which one is shown, and switching between them.

namespace console::linux_console {

// The number (1-63) of the virtual console behind `fd`, or 0 when it is
// none (a pseudo-terminal, a serial line, /dev/console).
int virtualConsoleOf(int fd);

// The number of the virtual console behind both descriptors when it is
// the process's controlling terminal, whose keyboard the kernel lets the
// process set; 0 otherwise.
int controllingConsoleOf(int inputFd, int outputFd);

// The console shown now, or 0 when the kernel does not say.
int shownConsole(int fd);

// Shows that console, as the kernel's own Ctrl+Alt+Fn would: one that is
// allocated (whether or not anyone holds it open: written to once is
// enough) and is not the one shown. True when the switch was made.
bool switchConsole(int fd, int console);

}  // namespace console::linux_console
