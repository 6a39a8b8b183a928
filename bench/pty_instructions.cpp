// The instructions a program spends on each key, counted by callgrind
// while the program runs in the benchmark's pty (see instructions.hpp).

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "bench/instructions.hpp"
#include "bench/key_scripts.hpp"
#include "bench/pty_child.hpp"

namespace bench {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where a program waits for its input: callgrind writes its counts out on
// entry to each, so that every stretch between two waits is in a file of
// its own.
constexpr const char* waits[] = {"read", "poll", "ppoll", "select", "pselect"};

// The files callgrind has written its counts to since the last look, in
// the order written: callgrind.out.1, .2, ...
class Dumps {
 public:
  explicit Dumps(fs::path dir) : dir_(std::move(dir)) {}

  // How many files there are now.
  int count() const {
    int highest = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      constexpr std::string_view prefix = "callgrind.out.";
      if (name.rfind(prefix, 0) != 0) continue;
      int n = 0;
      const char* digits = name.data() + prefix.size();
      const auto [end, error] =
          std::from_chars(digits, name.data() + name.size(), n);
      if (error == std::errc() && end == name.data() + name.size()) {
        highest = std::max(highest, n);
      }
    }
    return highest;
  }

  // The instructions in the files written since the last call; none when
  // one of them cannot be read whole.
  std::optional<double> takeNew() {
    const int last = count();
    double sum = 0;
    for (int n = taken_ + 1; n <= last; ++n) {
      const std::optional<double> total = totalOf(n);
      if (!total) return std::nullopt;
      sum += *total;
    }
    taken_ = last;
    return sum;
  }

 private:
  std::optional<double> totalOf(int n) const {
    const fs::path file = dir_ / ("callgrind.out." + std::to_string(n));
    // A file is whole once its last line, the totals, is there.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::ifstream in(file);
      std::string line;
      std::optional<double> total;
      while (std::getline(in, line)) {
        if (line.rfind("totals: ", 0) == 0) total = std::stod(line.substr(8));
      }
      if (total) return total;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  fs::path dir_;
  int taken_ = 0;
};

// Output is taken until the program has been waiting for input for a
// moment and callgrind has written nothing more: under callgrind a program
// is far too slow for a quiet period alone to say it has answered.
bool awaitAnswer(PtyChild& child, const Dumps& dumps) {
  const auto deadline = Clock::now() + 30s;
  int settled = 0;
  int files = dumps.count();
  while (Clock::now() < deadline) {
    child.settle(20ms, 20ms);
    const int now = dumps.count();
    settled = child.sleeping() && now == files ? settled + 1 : 0;
    files = now;
    if (settled == 3) return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<KeyInstructions>> countInstructionsInPty(
    const Program& program, const std::string& workDir) {
  const std::string valgrind = findInstalled("valgrind");
  if (valgrind.empty()) return std::nullopt;
  const fs::path dir = fs::path(workDir) / ("callgrind-" + program.name);
  fs::remove_all(dir);
  fs::create_directories(dir);

  std::vector<std::string> argv{
      valgrind, "--tool=callgrind",
      "--callgrind-out-file=" + (dir / "callgrind.out").string(),
      "--log-file=" + (dir / "valgrind.log").string()};
  for (const char* wait : waits)
    argv.push_back(std::string("--dump-before=") + wait);
  argv.insert(argv.end(), program.argv.begin(), program.argv.end());
  PtyChild child({argv, childEnvironment(workDir), workDir, 80, 25},
                 [](std::string_view) {});
  Dumps dumps(dir);
  if (!awaitAnswer(child, dumps)) return std::nullopt;

  std::vector<KeyInstructions> counts;
  for (const KeyScript& script : keyScripts()) {
    double counted = 0;
    for (const Press& press : pressesOf(script, program)) {
      // What came before this key is no part of it.
      if (!dumps.takeNew()) return std::nullopt;
      child.write(press.bytes);
      if (!awaitAnswer(child, dumps)) return std::nullopt;
      const std::optional<double> spent = dumps.takeNew();
      if (!spent) return std::nullopt;
      if (press.counted) counted += *spent;
    }
    counts.push_back({keyCaseLabel(script.keyCase), counted / script.presses});
  }
  child.write(program.quitKeys);
  child.waitForExit(30s);
  return counts;
}

}  // namespace bench
