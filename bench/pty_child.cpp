/*
 * Runs a program on a pseudo-terminal, plays the terminal's part and times what the program
 * writes. Output comes in through takeOutput(), which the writing and waiting methods call in
 * their own loops; it stamps the bytes into a Burst, answers queries, follows the paste mode and
 * feeds the sink. Nothing is read between those calls, so a child that writes much can block until
 * the next one. Once the output has ended, outputEnded_ stays set, and reaped_ tells the
 * destructor whether a process is left to kill. CPU figures and the sleeping state come from
 * /proc, so they need a child not yet reaped.
 */
#include "bench/pty_child.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

// The pointers lead into `strings`, which must stay alive and unchanged while they are used.
// execve needs the null at the end.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A deadline already past becomes zero, a poll without waiting, since ppoll refuses a negative
// time. 1.5 s becomes {1, 500000000}.
timespec asTimeout(Clock::duration d) {
  if (d < Clock::duration::zero()) d = Clock::duration::zero();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d);
  return {static_cast<time_t>(ns.count() / 1'000'000'000),
          static_cast<long>(ns.count() % 1'000'000'000)};
}

// The value after `key` in a "Key:   value" file such as /proc/<pid>/status.
std::optional<long long> statusField(const std::string& text,
                                     std::string_view key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The name must start the line and end at the colon, so "nonvoluntary_ctxt_switches" is not
    // taken for "voluntary_ctxt_switches".
    if (line.rfind(key, 0) != 0 || line.size() <= key.size() ||
        line[key.size()] != ':') {
      continue;
    }
    // stoll skips the blanks before the number and stops at a unit: "VmHWM:  5120 kB" gives 5120.
    return std::stoll(line.substr(key.size() + 1));
  }
  return std::nullopt;
}

std::optional<std::string> readWhole(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// utime and stime from /proc/<pid>/stat, in clock ticks turned to ns.
std::optional<std::pair<long long, long long>> statCpuNanoseconds(
    const std::string& stat) {
  // The command name stands in parentheses and may itself hold blanks or a ')', so fields are
  // counted from the last one.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  long long utime = 0;
  long long stime = 0;
  // Field 3 (state) comes first after the command name; utime is 14.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stoll(field);
    if (n == 15) stime = std::stoll(field);
  }
  // At 100 ticks a second a tick is 10,000,000 ns, so 7 ticks are 70 ms.
  const long long tick = 1'000'000'000LL / sysconf(_SC_CLK_TCK);
  return std::pair{utime * tick, stime * tick};
}

}  // namespace

// `later` must have come after this burst. If it is empty, the earlier time of the last byte
// stays.
Burst& Burst::operator+=(const Burst& later) {
  bytes += later.bytes;
  if (later.lastByte) lastByte = later.lastByte;
  return *this;
}

PtyChild::PtyChild(const ChildSetup& setup, OutputSink sink)
    : sink_(std::move(sink)) {
  // Copied and turned into pointers before the fork, so the child has only to change directory and
  // call execve.
  std::vector<std::string> argv = setup.argv;
  std::vector<std::string> environment = setup.environment;
  const std::vector<char*> argvPointers = pointersTo(argv);
  const std::vector<char*> environmentPointers = pointersTo(environment);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(setup.columns);
  size.ws_row = static_cast<unsigned short>(setup.rows);

  // Taken before the fork, so that a start time measured from it includes the fork and execve.
  startedAt_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // _exit leaves alone the stdio buffers and exit handlers inherited from the parent. The parent
    // sees these failures only as exit status 126 or 127.
    if (chdir(setup.workDir.c_str()) != 0) _exit(126);
    execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
    _exit(127);
  }
  // Nonblocking, so that write() gets EAGAIN on a full queue and can take output instead of
  // hanging.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyChild::~PtyChild() {
  // After a reap the pid may belong to another process, so it is not signalled again.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

// Makes one wait and at most one read. Taken::output can also mean an interrupted call with no
// bytes, so callers loop and look at burst.lastByte.
PtyChild::Taken PtyChild::takeOutput(Clock::time_point deadline, Burst& burst) {
  if (outputEnded_) return Taken::ended;
  pollfd fd{master_, POLLIN, 0};
  const timespec timeout = asTimeout(deadline - Clock::now());
  const int ready = ppoll(&fd, 1, &timeout, nullptr);
  if (ready < 0 && errno == EINTR) return Taken::output;
  if (ready == 0) return Taken::timedOut;
  std::array<char, 65536> buffer;
  const ssize_t n = ::read(master_, buffer.data(), buffer.size());
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Taken::output;
  if (n <= 0) {
    // EIO: the child has closed its side of the terminal.
    outputEnded_ = true;
    return Taken::ended;
  }
  burst.bytes += static_cast<std::size_t>(n);
  // Stamped before the queries, modes and sink are dealt with, so their work does not count as the
  // child's time.
  burst.lastByte = Clock::now();
  const std::string_view output(buffer.data(), static_cast<std::size_t>(n));
  answerQueries(output);
  followModes(output);
  sink_(output);
  return Taken::output;
}

void PtyChild::answerQueries(std::string_view output) {
  constexpr std::string_view query = "\x1b[c";
  constexpr std::string_view answer = "\x1b[?62;22c";  // a VT220 with colour
  // A query cut between two reads is found in the tail of the last one.
  const std::string text = outputTail_ + std::string(output);
  for (std::size_t at = text.find(query); at != std::string::npos;
       at = text.find(query, at + query.size())) {
    [[maybe_unused]] const ssize_t n =
        ::write(master_, answer.data(), answer.size());
  }
  // Keeps two bytes, one fewer than the query: enough to complete a query cut after "\x1b[", too
  // few to answer one twice.
  outputTail_ =
      text.substr(text.size() - std::min(text.size(), query.size() - 1));
}

// The last switch in the output wins; without one the mode stays as it was. The tail of 7 bytes
// completes a sequence of 8 cut between reads.
void PtyChild::followModes(std::string_view output) {
  constexpr std::string_view on = "\x1b[?2004h";
  constexpr std::string_view off = "\x1b[?2004l";
  const std::string text = modesTail_ + std::string(output);
  const std::size_t lastOn = text.rfind(on);
  const std::size_t lastOff = text.rfind(off);
  if (lastOn != std::string::npos &&
      (lastOff == std::string::npos || lastOn > lastOff)) {
    marksPastes_ = true;
  } else if (lastOff != std::string::npos) {
    marksPastes_ = false;
  }
  modesTail_ = text.substr(text.size() - std::min(text.size(), on.size() - 1));
}

// Returns the output that came while writing. Passed on to answer(), it keeps an answer that was
// already taken here from being waited for again.
Burst PtyChild::write(std::string_view bytes) {
  Burst burst;
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      throw std::runtime_error("the child's terminal took no more input");
    }
    // Its input queue is full: take its output so it can go on reading.
    pollfd fd{master_, POLLIN | POLLOUT, 0};
    ppoll(&fd, 1, nullptr, nullptr);
    if ((fd.revents & (POLLIN | POLLHUP)) != 0) {
      // The deadline is now, so this only takes what is ready and goes back to writing.
      if (takeOutput(Clock::now(), burst) == Taken::ended) {
        throw std::runtime_error("the child ended while keys were written");
      }
    }
  }
  return burst;
}

// Returns once `quiet` has passed since the last byte: with 50 ms and a last byte at 120 ms, at
// 170 ms. With `lastByteSoFar` the silence counts from that byte and `firstByteWait` is not used.
// The result holds only the new bytes.
Burst PtyChild::settle(Clock::duration quiet, Clock::duration firstByteWait,
                       std::optional<Clock::time_point> lastByteSoFar) {
  Burst burst;
  Clock::time_point deadline =
      lastByteSoFar ? *lastByteSoFar + quiet : Clock::now() + firstByteWait;
  for (;;) {
    const Taken taken = takeOutput(deadline, burst);
    if (taken != Taken::output) return burst;
    if (burst.lastByte) deadline = *burst.lastByte + quiet;
  }
}

// An answer is complete when a byte has come, 200 microseconds have passed in silence and the
// child sleeps. A silent child that is still running may have more to write, so the wait goes on,
// up to `limit`.
Burst PtyChild::answer(Burst soFar, Clock::duration limit) {
  // Long enough for a program that writes its answer in pieces to go on.
  constexpr auto pause = std::chrono::microseconds(200);
  const Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    const Clock::time_point until =
        soFar.lastByte ? std::min(deadline, Clock::now() + pause) : deadline;
    const Taken taken = takeOutput(until, soFar);
    if (taken == Taken::ended || Clock::now() >= deadline) return soFar;
    if (taken == Taken::timedOut && soFar.lastByte && sleeping()) return soFar;
  }
}

// The end is fixed at the start; output does not push it back.
Burst PtyChild::idle(Clock::duration period) {
  Burst burst;
  const Clock::time_point end = Clock::now() + period;
  while (Clock::now() < end) {
    if (takeOutput(end, burst) == Taken::ended) break;
  }
  return burst;
}

ExitResult PtyChild::waitForExit(Clock::duration limit) {
  ExitResult result;
  const Clock::time_point deadline = Clock::now() + limit;
  // Output is drained first, since a child blocked on a full terminal could not reach its exit.
  while (takeOutput(deadline, result.output) == Taken::output) {
  }
  // The terminal may stay open after the exit (a grandchild holds it), or
  // the child may hang: wait for the reap until the deadline all the same.
  for (;;) {
    // wait4 gives the resource usage together with the status, in the one reap there can be.
    const pid_t done = wait4(pid_, &result.waitStatus, WNOHANG, &result.usage);
    if (done == pid_) {
      result.exited = true;
      result.reapedAt = Clock::now();
      break;
    }
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      wait4(pid_, &result.waitStatus, 0, &result.usage);
      result.reapedAt = Clock::now();
      break;
    }
    // With the output ended, takeOutput() returns at once and the loop would spin, so it sleeps
    // instead. Otherwise it goes on draining in slices of 1 ms between the checks for the exit.
    if (outputEnded_) {
      usleep(100);
    } else {
      Burst late;
      takeOutput(
          std::min(deadline, Clock::now() + std::chrono::milliseconds(1)),
          late);
      result.output += late;
    }
  }
  reaped_ = true;
  return result;
}

// A figure whose file or field cannot be read is left as it was in the new sample.
ProcessSample PtyChild::sample() const {
  ProcessSample sample;
  const std::string proc = "/proc/" + std::to_string(pid_);
  // schedstat has the run time in ns; stat only in clock ticks.
  if (const auto schedstat = readWhole(proc + "/schedstat")) {
    std::istringstream fields(*schedstat);
    long long ns = 0;
    if (fields >> ns) sample.cpuNanoseconds = ns;
  }
  if (const auto stat = readWhole(proc + "/stat")) {
    if (const auto times = statCpuNanoseconds(*stat)) {
      sample.userNanoseconds = times->first;
      sample.systemNanoseconds = times->second;
      // The tick-based sum is used only when schedstat gave nothing.
      if (!sample.cpuNanoseconds) {
        sample.cpuNanoseconds = times->first + times->second;
      }
    }
  }
  if (const auto status = readWhole(proc + "/status")) {
    sample.voluntarySwitches = statusField(*status, "voluntary_ctxt_switches");
    sample.peakResidentKb = statusField(*status, "VmHWM");
  }
  return sample;
}

bool PtyChild::sleeping() const {
  const auto stat = readWhole("/proc/" + std::to_string(pid_) + "/stat");
  if (!stat) return false;
  const std::size_t close = stat->rfind(')');
  // In "1234 (less) S" the state stands two characters after the parenthesis. An unreadable file
  // counts as not sleeping, so answer() keeps waiting.
  return close != std::string::npos && close + 2 < stat->size() &&
         (*stat)[close + 2] == 'S';
}

}  // namespace bench
