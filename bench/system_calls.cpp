/*
 * Finds how many system calls a program makes per key by playing each key script twice under
 * strace, in two variants, and dividing the difference of the totals by the presses counted. What
 * both runs share, such as starting and quitting, largely cancels out. countSystemCalls() drives
 * this, countedRun() plays one variant, and parseStraceSummary() reads the table it leaves.
 * Without strace, or after a failed run, there is no result at all.
 */
#include "bench/system_calls.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bench/key_scripts.hpp"
#include "bench/pty_child.hpp"

namespace bench {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Counts = std::map<std::string, long>;

// One play of a script under `strace -c`: the calls of the whole run.
std::optional<Counts> countedRun(const std::string& strace,
                                 const Program& program,
                                 const std::vector<Press>& presses,
                                 const SessionSettings& settings,
                                 const std::string& workDir,
                                 const fs::path& summary) {
  // -f includes child processes and threads; -o keeps the table out of the program's own terminal
  // output.
  std::vector<std::string> argv{strace, "-c", "-f", "-o", summary.string()};
  argv.insert(argv.end(), program.argv.begin(), program.argv.end());
  // All runs share this path, so a leftover table could pass for the result of a run that wrote
  // none.
  fs::remove(summary);
  {
    PtyChild child({argv, childEnvironment(workDir), workDir, 80, 25},
                   [](std::string_view) {});
    if (!child.settle(settings.quiet, 5s).lastByte) return std::nullopt;
    for (const Press& press : presses) {
      const Burst burst = child.write(press.bytes);
      child.settle(settings.quiet, settings.quiet, burst.lastByte);
    }
    child.write(program.quitKeys);
    // strace writes its table when the traced program ends, so the file is not read before that.
    if (!child.waitForExit(10s).exited) return std::nullopt;
  }
  std::ifstream in(summary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  Counts counts;
  for (const auto& [name, calls] : parseStraceSummary(text.str()))
    counts[name] += calls;
  return counts;
}

}  // namespace

std::vector<std::pair<std::string, long>> parseStraceSummary(
    const std::string& text) {
  // "% time  seconds  usecs/call  calls  [errors]  syscall", one a line.
  std::vector<std::pair<std::string, long>> calls;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;)
      words.push_back(word);
    // The errors column is blank for calls that never failed, hence five or six words; the count
    // is the fourth either way. This also skips the heading and the dashed rules.
    if (words.size() < 5 || words.size() > 6 ||
        !std::isdigit(static_cast<unsigned char>(words[0][0])) ||
        words.back() == "total") {
      continue;
    }
    calls.emplace_back(words.back(), std::stol(words[3]));
  }
  return calls;
}

std::optional<std::vector<KeySystemCalls>> countSystemCalls(
    const Program& program, const SessionSettings& settings,
    const std::string& workDir) {
  const std::string strace = findInstalled("strace");
  if (strace.empty()) return std::nullopt;
  const fs::path summary =
      fs::path(workDir) / ("strace-" + program.name + ".txt");
  std::vector<KeySystemCalls> result;
  for (const KeyScript& script : keyScripts()) {
    // The jumps in turn are counted once.
    if (script.keyCase == KeyCase::toStart) continue;
    const std::optional<Counts> without =
        countedRun(strace, program, pressesOf(script, program, false), settings,
                   workDir, summary);
    const std::optional<Counts> with =
        countedRun(strace, program, pressesOf(script, program), settings,
                   workDir, summary);
    if (!without || !with) return std::nullopt;
    KeySystemCalls key{script.keyCase == KeyCase::toEnd
                           ? "to end, to start"
                           : keyCaseLabel(script.keyCase),
                       0,
                       {}};
    // 1200 reads with the keys and 200 without, over 100 presses, make 10 per key. A call found
    // just in the run without starts from zero and goes negative.
    Counts difference = *with;
    for (const auto& [name, calls] : *without)
      difference[name] -= calls;
    for (const auto& [name, calls] : difference) {
      if (calls == 0) continue;
      const double share = static_cast<double>(calls) / pressesCounted(script);
      key.byName.emplace_back(name, share);
      key.perKey += share;
    }
    // Most frequent first; equal shares keep the map's alphabetical order.
    std::stable_sort(
        key.byName.begin(), key.byName.end(),
        [](const auto& a, const auto& b) { return a.second > b.second; });
    result.push_back(std::move(key));
  }
  return result;
}

}  // namespace bench
