// zelvorand_bench: measures the viewer against less (and vim, where
// installed) in an 80x25 pseudo-terminal and prints one table of medians.
//
//   zelvorand_bench --viewer PATH --document-tool PATH [--floor PATH]
//                   [--instructions PATH] [--rounds N] [--quiet-ms N]
//                   [--line-keys N] [--flood-keys N] [--paste-mb N]
//                   [--no-vim] [--verbose]
//
// --floor is zelvorand_floor, the latency floor; --instructions is
// zelvorand_key_instructions, run under callgrind to count each key.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/utsname.h>
#include <unistd.h>

#include "bench/instructions.hpp"
#include "bench/programs.hpp"
#include "bench/report.hpp"
#include "bench/scenarios.hpp"

namespace {

// An empty path means the option was not given. run() leaves the floor out when `floor` is empty,
// while `viewer` and `documentTool` have to be filled, which parseOptions() checks.
struct Options {
  std::string viewer;
  std::string documentTool;
  std::string floor;
  std::string instructions;
  int rounds = 5;
  bool withVim = true;
  bench::SessionSettings session;
};

// Does not return, so the callers need no error path of their own. std::exit skips the destructors
// of locals, which costs nothing here: options are parsed before run() makes its temporary
// directory.
void usage() {
  std::fprintf(stderr,
               "usage: zelvorand_bench --viewer PATH --document-tool PATH\n"
               "         [--floor PATH] [--instructions PATH] [--rounds N]\n"
               "         [--quiet-ms N] [--line-keys N] [--flood-keys N]"
               " [--paste-mb N]\n         [--no-vim] [--verbose]\n");
  std::exit(2);
}

// An unknown option ends in usage(). A value that is no number makes std::stoi or std::stoul
// throw, which main() reports; both ways the exit status is 2.
Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the value after the current option and moves `i` onto it, so that the loop does not
    // read the value as an option too.
    const auto next = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (arg == "--viewer") {
      options.viewer = next();
    } else if (arg == "--document-tool") {
      options.documentTool = next();
    } else if (arg == "--floor") {
      options.floor = std::filesystem::absolute(next()).string();
    } else if (arg == "--instructions") {
      options.instructions = std::filesystem::absolute(next()).string();
    } else if (arg == "--rounds") {
      // At least one round is run: 0 and -3 both become 1.
      options.rounds = std::max(1, std::stoi(next()));
    } else if (arg == "--quiet-ms") {
      options.session.quiet = std::chrono::milliseconds(std::stoi(next()));
    } else if (arg == "--line-keys") {
      options.session.lineKeys = std::stoul(next());
    } else if (arg == "--flood-keys") {
      options.session.floodKeys = std::stoul(next());
    } else if (arg == "--paste-mb") {
      options.session.pasteMegabytes = std::stoul(next());
    } else if (arg == "--no-vim") {
      options.withVim = false;
    } else if (arg == "--verbose") {
      options.session.verbose = true;
    } else {
      usage();
    }
  }
  // Checked after the loop, so the options may come in any order.
  if (options.viewer.empty() || options.documentTool.empty()) usage();
  return options;
}

// The first line a command prints, or empty.
std::string firstLineOf(const std::string& command) {
  // popen hands the command to a shell, which is why callers can pass a path and its arguments as
  // one string.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  // A line longer than 511 characters is cut there.
  char line[512] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  std::string text = got ? line : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// The first processor's entry stands for them all. The result is "?" when the file cannot be
// opened or has no such line.
std::string cpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    // rfind with position 0 tests the start of the line only, without searching the rest.
    if (line.rfind("model name", 0) == 0) {
      // Steps over the colon and the blank after it: "model name : X" gives "X".
      return line.substr(line.find(':') + 2);
    }
  }
  return "?";
}

void printMachine(const Options& options, const std::string& lessPath,
                  const std::string& vimPath) {
  utsname system{};
  uname(&system);
  char date[64];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M %Z", std::localtime(&now));
  std::printf("date:    %s\n", date);
  std::printf("machine: %ld CPUs (nproc), %s, kernel %s\n",
              sysconf(_SC_NPROCESSORS_ONLN), cpuModel().c_str(),
              system.release);
  std::printf("less:    %s\n", firstLineOf(lessPath + " --version").c_str());
  if (!vimPath.empty()) {
    std::printf("vim:     %s\n", firstLineOf(vimPath + " --version").c_str());
  }
  // The durations are printed as bare counts under the units named in the text, so `quiet` has to
  // stay in milliseconds and `idle` in seconds.
  std::printf(
      "method:  %d rounds, interleaved; 80x25 pty; settled = %lld ms "
      "without output (not counted); %zu line keys one by one; idle %lld s; "
      "flood %zu keys; paste %zu MB\n",
      options.rounds, static_cast<long long>(options.session.quiet.count()),
      options.session.lineKeys,
      static_cast<long long>(options.session.idle.count()),
      options.session.floodKeys, options.session.pasteMegabytes);
}

// Runs the document tool and keeps its lines, also as a file.
bench::Document writeDocument(const std::string& tool, const std::string& dir) {
  bench::Document document;
  document.path = dir + "/document.txt";
  // The quotes keep a path with blanks in one piece for the shell.
  const std::string command = "'" + tool + "' > '" + document.path + "'";
  // Nonzero covers a tool that could not be started as well as one that failed while writing:
  // print_document.cpp returns 1 when its last flush fails.
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("the document tool failed: " + tool);
  }
  std::ifstream in(document.path);
  std::string line;
  // getline drops the newline, so the lines can be compared with rows read from the screen.
  while (std::getline(in, line))
    document.lines.push_back(line);
  if (document.lines.empty()) throw std::runtime_error("an empty document");
  return document;
}

// A private directory for HOME and the document, removed at the end.
class TemporaryDirectory {
 public:
  // mkdtemp replaces the six X's in place, so it needs a writable string, and the path is known
  // only after the call.
  TemporaryDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zelvorand-bench-XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("no temporary directory");
    }
    path_ = pattern;
  }
  ~TemporaryDirectory() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the directory while the other object still uses it.
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

int run(const Options& options) {
  // Paths are made absolute because PtyChild changes the child's directory before execve, where a
  // relative path would no longer lead to the program.
  const std::string viewerPath =
      std::filesystem::absolute(options.viewer).string();
  const std::string toolPath =
      std::filesystem::absolute(options.documentTool).string();
  const std::string lessPath = bench::findInstalled("less");
  // Empty both with --no-vim and when vim is not installed; either way vim is left out below.
  const std::string vimPath =
      options.withVim ? bench::findInstalled("vim") : std::string();
  if (lessPath.empty()) throw std::runtime_error("less is not installed");

  TemporaryDirectory work;
  // The topLine functions of the programs keep a reference to this object, so it has to outlive
  // `programs`.
  const bench::Document document = writeDocument(toolPath, work.path());

  // The order matters: the viewer is at 0 and less at 1, and the recording and counting below rely
  // on it. Others are only appended.
  std::vector<bench::Program> programs{
      bench::viewerProgram(viewerPath, document),
      bench::lessProgram(lessPath, document)};
  if (!vimPath.empty())
    programs.push_back(bench::vimProgram(vimPath, document));

  printMachine(options, lessPath, vimPath);
  for (const bench::Program& program : programs)
    bench::warmUp(program, options.session, work.path());
  if (!options.floor.empty()) {
    // The floor answers with what the viewer answered, recorded now.
    const std::string dir = work.path() + "/answers";
    std::filesystem::create_directories(dir);
    const std::vector<std::string> answers =
        bench::recordAnswers(programs.front(), options.session, work.path());
    // With 10 answers, 0 is "first", 1 to 7 keep their numbers, 8 is "flood" and 9 is "exit". The
    // numbers must have no gap, since the floor stops loading at the first one it cannot read.
    for (std::size_t n = 0; n < answers.size(); ++n) {
      const std::string name = n == 0                    ? "first"
                               : n + 2 == answers.size() ? "flood"
                               : n + 1 == answers.size() ? "exit"
                                                         : std::to_string(n);
      // The stream is a temporary, closed at the end of the statement, so each file is complete
      // before the floor is started.
      std::ofstream(std::filesystem::path(dir) / name, std::ios::binary)
          << answers[n];
    }
    programs.push_back(bench::floorProgram(options.floor, dir, document));
    bench::warmUp(programs.back(), options.session, work.path());
  }

  // results[p] belongs to programs[p], so this comes after the last program is added.
  std::vector<bench::ProgramResults> results(programs.size());
  for (std::size_t p = 0; p < programs.size(); ++p)
    results[p].name = programs[p].name;
  for (int round = 0; round < options.rounds; ++round) {
    // Progress goes to stderr, which keeps it out of the report on stdout.
    std::fprintf(stderr, "round %d/%d\n", round + 1, options.rounds);
    // Each round starts with another program, so that none is always first.
    for (std::size_t i = 0; i < programs.size(); ++i) {
      // With three programs, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
      const std::size_t p =
          (static_cast<std::size_t>(round) + i) % programs.size();
      bench::SessionResult session;
      // One failed session does not stop the benchmark. Its default result is still stored, so
      // every program has one entry for each round.
      try {
        session = bench::runSession(programs[p], options.session, work.path());
      } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", programs[p].name.c_str(),
                     error.what());
      }
      if (!session.started) {
        std::fprintf(stderr, "%s did not start\n", programs[p].name.c_str());
      }
      results[p].sessions.push_back(session);
    }
  }

  // The viewer and less, counted from outside in the same pty.
  std::fprintf(stderr, "counting instructions under callgrind\n");
  // The driver runs the viewer's own code, so its counts go to the viewer's entry.
  results[0].driverInstructions =
      bench::countInstructions(options.instructions, work.path());
  for (std::size_t p = 0; p < 2; ++p) {
    results[p].ptyInstructions =
        bench::countInstructionsInPty(programs[p], work.path());
  }
  std::fprintf(stderr, "counting system calls under strace\n");
  for (std::size_t p = 0; p < 2; ++p) {
    results[p].systemCalls =
        bench::countSystemCalls(programs[p], options.session, work.path());
  }
  // The exit status is 1 when the report returns false; 2 is kept for bad usage and for errors
  // that stopped the run.
  const bool right = bench::printReport(results);
  return right ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parseOptions(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zelvorand_bench: %s\n", error.what());
    return 2;
  }
}
