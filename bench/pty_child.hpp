#pragma once
// A program under measurement: started in a pseudo-terminal of its own with
// a fixed environment, fed keys, and watched from outside.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace bench {

using Clock = std::chrono::steady_clock;

// Output taken in one stretch: how much, and when the last byte came.
struct Burst {
  std::size_t bytes = 0;
  std::optional<Clock::time_point> lastByte;

  Burst& operator+=(const Burst& later);
};

// What /proc tells about the child at one moment (its main thread: the
// programs measured here have no other); a figure the kernel does not
// offer stays empty.
struct ProcessSample {
  std::optional<long long> cpuNanoseconds;  // user + system time
  // The two apart, as the kernel shares that time out by its timer ticks:
  // in clock ticks (10 ms), turned to ns.
  std::optional<long long> userNanoseconds;
  std::optional<long long> systemNanoseconds;
  std::optional<long long> voluntarySwitches;
  std::optional<long long> peakResidentKb;  // VmHWM
};

struct ExitResult {
  Burst output;         // what it wrote after the last key
  bool exited = false;  // false when it had to be killed
  int waitStatus = 0;
  rusage usage{};
  Clock::time_point reapedAt{};
};

struct ChildSetup {
  std::vector<std::string> argv;  // argv[0] is an absolute path
  std::vector<std::string> environment;
  std::string workDir;
  int columns = 80;
  int rows = 25;
};

// Like any terminal, the pty answers the primary device attributes (DA1,
// `CSI c`), at once; it answers nothing else. It marks a paste as the
// program asks (bracketed paste, `CSI ? 2004 h`), as terminals do.
class PtyChild {
 public:
  using OutputSink = std::function<void(std::string_view)>;

  // Starts the program; every byte it writes goes to `sink`.
  PtyChild(const ChildSetup& setup, OutputSink sink);
  // Kills the child if it is still running.
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point startedAt() const { return startedAt_; }

  // Writes all of `bytes`, taking output meanwhile so that neither side
  // blocks; returns that output.
  Burst write(std::string_view bytes);
  // Takes output until there has been none for `quiet`, waiting at most
  // `firstByteWait` for the first byte, or only `quiet` from
  // `lastByteSoFar` when output has come already. The quiet period is not
  // part of the answer: `lastByte` says when the output ended.
  Burst settle(Clock::duration quiet, Clock::duration firstByteWait,
               std::optional<Clock::time_point> lastByteSoFar = {});
  // Takes the answer to what was just written, `soFar` of it taken
  // already: output until some has come and the child waits again (it
  // sleeps, and nothing more comes for a moment), for at most `limit`.
  // Unlike settle(), no quiet period follows each answer.
  Burst answer(Burst soFar, Clock::duration limit);
  // Takes output for exactly `period`.
  Burst idle(Clock::duration period);
  // Takes the rest of the output and reaps the child, killing it after
  // `limit`.
  ExitResult waitForExit(Clock::duration limit);

  // The program has asked for pastes to be marked, and not taken it back.
  bool marksPastes() const { return marksPastes_; }

  ProcessSample sample() const;
  // Whether the child is blocked now (in a wait, for input), as /proc says.
  bool sleeping() const;

 private:
  enum class Taken { output, timedOut, ended };
  Taken takeOutput(Clock::time_point deadline, Burst& burst);
  void answerQueries(std::string_view output);
  void followModes(std::string_view output);

  OutputSink sink_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool outputEnded_ = false;
  Clock::time_point startedAt_{};
  std::string outputTail_;  // the end of the last read, for a cut query
  std::string modesTail_;   // likewise, for a cut mode change
  bool marksPastes_ = false;
};

}  // namespace bench
