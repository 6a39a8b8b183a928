// zelvorand_floor: the fastest any program can answer the benchmark's keys
// with the viewer's own bytes. It computes nothing: it writes the viewer's
// first frame at once, then each answer the viewer gave as soon as a key
// comes, recorded from the viewer in the same run, and each line key after
// those as the viewer answered the first. The floor of the latency and CPU
// figures: what reading a key and writing its answer cost by themselves.
//
//   zelvorand_floor DIR   DIR/first, DIR/1 ... DIR/N (the answers to the
//                         keys, in order), DIR/flood (to the keys written
//                         at once after them), DIR/exit (to quitting)

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>
#include <unistd.h>

namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The keys that move a line, which come again after the recorded ones
// (the line keys one by one), each answered as the viewer answered it.
bool isLineKey(std::string_view input) {
  return input == "\x1b[B" || input == "\x1b[A";
}

// The terminal's answer to the device attributes the first frame asks.
bool isAnswer(std::string_view input) {
  return input.starts_with("\x1b[?") && input.ends_with('c');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zelvorand_floor DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::string> answers;
  for (int n = 1;; ++n) {
    const std::string path = dir + "/" + std::to_string(n);
    if (::access(path.c_str(), R_OK) != 0) break;
    answers.push_back(contents(path));
  }
  const std::string flood = contents(dir + "/flood");
  const std::string exit = contents(dir + "/exit");

  termios saved{};
  tcgetattr(STDIN_FILENO, &saved);
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);

  writeAll(contents(dir + "/first"));
  std::size_t next = 0;
  bool flooded = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) break;
    const std::string_view input(buffer, static_cast<std::size_t>(n));
    if (isAnswer(input)) continue;
    if (next < answers.size()) {
      writeAll(answers[next++]);
    } else if (isLineKey(input) && answers.size() >= 2) {
      // The first two answers are the line keys': down, then up.
      writeAll(answers[input == "\x1b[B" ? 0 : 1]);
    } else if (input.find('q') != std::string_view::npos) {
      writeAll(exit);
      break;
    } else if (!flooded) {
      // The flood comes in many reads; its answer goes out at the first.
      writeAll(flood);
      flooded = true;
    }
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
