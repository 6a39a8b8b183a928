/*
 * Runs the key driver under callgrind through a shell and turns its output into instructions per
 * press. The driver's press list and callgrind's dumps land in one directory and are joined by
 * case name, so a name has to read the same in both. Results keep the order of the press list, and
 * a single case without a total gives up the whole result.
 */
#include "bench/instructions.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bench/programs.hpp"

namespace bench {

std::optional<std::vector<KeyInstructions>> countInstructions(
    const std::string& driverPath, const std::string& workDir) {
  const std::string valgrind = findInstalled("valgrind");
  if (valgrind.empty() || driverPath.empty()) return std::nullopt;
  const std::filesystem::path dir =
      std::filesystem::path(workDir) / "instructions";
  std::filesystem::create_directories(dir);
  const std::string command =
      "'" + valgrind + "' --tool=callgrind --collect-atstart=no" +
      " --callgrind-out-file='" + (dir / "callgrind.out").string() + "' '" +
      driverPath + "' > '" + (dir / "presses").string() + "' 2> '" +
      (dir / "valgrind.log").string() + "'";
  // The shell hands on valgrind's status, so a driver that returns nonzero ends here, before its
  // files are read.
  if (std::system(command.c_str()) != 0) return std::nullopt;

  // The driver names each case and how often it pressed it; each of
  // callgrind's dumps, named after a case, holds that case's total.
  std::vector<std::pair<std::string, int>> presses;
  std::ifstream pressList(dir / "presses");
  std::string line;
  while (std::getline(pressList, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    presses.emplace_back(line.substr(0, tab), std::stoi(line.substr(tab + 1)));
  }
  std::map<std::string, double> totals;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream dump(entry.path());
    std::string name;
    std::optional<double> summary;
    while (std::getline(dump, line)) {
      constexpr std::string_view trigger = "desc: Trigger: Client Request: ";
      if (line.rfind(trigger, 0) == 0) name = line.substr(trigger.size());
      if (line.rfind("summary: ", 0) == 0) summary = std::stod(line.substr(9));
    }
    // The directory also holds the press list and the log; a file without both a trigger name and
    // a summary adds nothing.
    if (!name.empty() && summary) totals[name] += *summary;
  }
  std::vector<KeyInstructions> counts;
  for (const auto& [key, count] : presses) {
    const auto total = totals.find(key);
    if (total == totals.end() || count <= 0) return std::nullopt;
    // A total of 5000 over 10 presses gives 500 per key.
    counts.push_back({key, total->second / count});
  }
  return counts;
}

}  // namespace bench
