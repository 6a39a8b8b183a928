/*
 * Keeps one process-wide record of the keyboard state to put back: holdKeyboard fills it, and the
 * first giveBackKeyboardAtOnce uses it up unless forgetKeyboard has dropped it.
 */
#include "console/terminal/linux_console/keyboard_restore.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>

#include "console/terminal/linux_console/guardian.hpp"

#if defined(__linux__)
#include <linux/kd.h>
#include <sys/ioctl.h>
#endif

namespace console::linux_console {

namespace {

// A handler reaches nothing but globals; what `held` guards is published
// before it behind a signal fence.
struct KeyboardRestore {
  volatile std::sig_atomic_t held = 0;
  int fd = -1;
  int mode = 0;
  int lockFlags = 0;
  int guardianFd = -1;
};
KeyboardRestore state;

}  // namespace

void holdKeyboard(int fd, int mode, int lockFlags, int guardianFd) {
  state.fd = fd;
  state.mode = mode;
  state.lockFlags = lockFlags;
  state.guardianFd = guardianFd;
  std::atomic_signal_fence(std::memory_order_release);
  state.held = 1;
}

void giveBackKeyboardAtOnce() {
  if (!state.held) return;
  // Cleared before the ioctls, so that a signal handler interrupting them finds nothing held and
  // does not give back twice.
  state.held = 0;
  std::atomic_signal_fence(std::memory_order_acquire);
  // In a handler, the interrupted code may be about to read errno, which a failing ioctl would
  // overwrite.
  const int savedErrno = errno;
#if defined(__linux__)
  ioctl(state.fd, KDSKBMODE, state.mode);
  ioctl(state.fd, KDSKBLED, state.lockFlags);
#endif
  tellKeyboardGivenBack(state.guardianFd);
  errno = savedErrno;
}

void forgetKeyboard() {
  state.held = 0;
}

}  // namespace console::linux_console
