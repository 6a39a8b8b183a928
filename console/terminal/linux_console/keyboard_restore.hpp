#pragma once
// What gives the Linux console's keyboard back on every way out, a signal
// handler's included: the keyboard mode and lock flags found, kept in
// memory of its own and set back with async-signal-safe calls only.

namespace console::linux_console {

// From now on, giveBackKeyboardAtOnce sets this mode and these lock flags
// (as KDGKBLED reads them) on the console behind `fd`, and tells the
// guardian on `guardianFd`.
void holdKeyboard(int fd, int mode, int lockFlags, int guardianFd);

// Gives the keyboard back if it is held, and holds it no more.
// Async-signal-safe; the signal handlers call it before anything else they
// give back, and so does every other way out.
void giveBackKeyboardAtOnce();

// The keyboard is held no more, and nothing is set: the guardian gave it
// back while the program was stopped.
void forgetKeyboard();

}  // namespace console::linux_console
