#include "console/terminal/linux_console/console_switch.hpp"

#include <sys/stat.h>

#if defined(__linux__)
#include <linux/major.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#endif

namespace console::linux_console {

#if defined(__linux__)

namespace {

// VT_GETSTATE says which of the first fifteen consoles are in use.
constexpr int consolesInState = 15;

}  // namespace

int virtualConsoleOf(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return 0;
  const unsigned number = minor(status.st_rdev);
  if (major(status.st_rdev) != TTY_MAJOR || number < 1 ||
      number > MAX_NR_CONSOLES) {
    return 0;
  }
  return static_cast<int>(number);
}

int shownConsole(int fd) {
  vt_stat state{};
  if (ioctl(fd, VT_GETSTATE, &state) != 0) return 0;
  return state.v_active;
}

bool switchConsole(int fd, int console) {
  vt_stat state{};
  if (ioctl(fd, VT_GETSTATE, &state) != 0) return false;
  if (console == state.v_active || console < 1 || console > consolesInState ||
      (state.v_state & (1u << console)) == 0) {
    return false;
  }
  return ioctl(fd, VT_ACTIVATE, console) == 0;
}

#else

int virtualConsoleOf(int) {
  return 0;
}
int shownConsole(int) {
  return 0;
}
bool switchConsole(int, int) {
  return false;
}

#endif

}  // namespace console::linux_console
