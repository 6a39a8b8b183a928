#include "console/terminal/linux_console/console_switch.hpp"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/major.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#endif

namespace console::linux_console {

#if defined(__linux__)

namespace {

// VT_GETSTATE says which of the first fifteen consoles are held open.
constexpr int consolesInState = 15;

// The kernel gives each console it has allocated the devices of its
// screen's memory, in sysfs, until it frees it. VT_ACTIVATE would allocate
// one that is not, and show a console where nothing runs, which the
// kernel's own key never does. Without sysfs, a console held open is
// allocated for sure.
bool allocated(int fd, int console) {
  struct stat status {};
  if (stat("/sys/class/vc", &status) == 0) {
    const std::string screen = "/sys/class/vc/vcs" + std::to_string(console);
    return stat(screen.c_str(), &status) == 0;
  }
  vt_stat state{};
  return console <= consolesInState && ioctl(fd, VT_GETSTATE, &state) == 0 &&
         (state.v_state & (1u << console)) != 0;
}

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

int controllingConsoleOf(int inputFd, int outputFd) {
  const int console = virtualConsoleOf(inputFd);
  pid_t session = 0;
  if (console == 0 || virtualConsoleOf(outputFd) != console ||
      ioctl(inputFd, TIOCGSID, &session) != 0 || session != getsid(0)) {
    return 0;
  }
  return console;
}

int shownConsole(int fd) {
  vt_stat state{};
  if (ioctl(fd, VT_GETSTATE, &state) != 0) return 0;
  return state.v_active;
}

bool switchConsole(int fd, int console) {
  if (console < 1 || console > MAX_NR_CONSOLES || console == shownConsole(fd) ||
      !allocated(fd, console)) {
    return false;
  }
  return ioctl(fd, VT_ACTIVATE, console) == 0;
}

#else

int virtualConsoleOf(int) {
  return 0;
}
int controllingConsoleOf(int, int) {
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
