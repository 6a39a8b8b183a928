#include "console/terminal/posix/write_all.hpp"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace console::posix {

namespace {

// The grace: long enough for a busy terminal to read the bytes, short
// enough that a frozen one does not hold the process.
constexpr int graceWaits = 5;
constexpr int graceWaitMilliseconds = 50;

}  // namespace

bool writeAll(int fd, std::string_view bytes, Patience patience) {
  const bool brief = patience == Patience::briefly;
  // The descriptor is shared with the shell: non-blocking only meanwhile.
  const int flags = brief ? fcntl(fd, F_GETFL) : -1;
  const bool madeNonBlocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (madeNonBlocking) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int waits = 0;
  bool written = true;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
               (!brief || waits++ < graceWaits)) {
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, brief ? graceWaitMilliseconds : -1);
    } else {
      written = false;
      break;
    }
  }
  if (madeNonBlocking) fcntl(fd, F_SETFL, flags);
  return written;
}

}  // namespace console::posix
