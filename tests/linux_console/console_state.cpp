// What the Linux console behind a device holds, on one line, for the
// end-to-end tests on the real console: its keyboard mode, its lock flags
// (and their defaults) and the terminal's settings.
//
//   console_state /dev/tty1
//   -> mode=unicode locks=0x00 settings=00000500:00000005:000000bf:00008a3b

#include <cstdio>

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char* modeName(int mode) {
  switch (mode) {
    case K_RAW:
      return "raw";
    case K_XLATE:
      return "xlate";
    case K_MEDIUMRAW:
      return "mediumraw";
    case K_UNICODE:
      return "unicode";
    case K_OFF:
      return "off";
    default:
      return "unknown";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: console_state DEVICE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_NOCTTY | O_NONBLOCK);
  int mode = -1;
  unsigned char locks = 0;
  termios settings{};
  if (fd < 0 || ioctl(fd, KDGKBMODE, &mode) != 0 ||
      ioctl(fd, KDGKBLED, &locks) != 0 || tcgetattr(fd, &settings) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("mode=%s locks=0x%02x settings=%08x:%08x:%08x:%08x\n",
              modeName(mode), locks, settings.c_iflag, settings.c_oflag,
              settings.c_cflag, settings.c_lflag);
  return 0;
}
