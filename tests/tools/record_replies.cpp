// Records what the terminal it runs in answers to the viewer's probe: the
// exact bytes, written as a C++ string literal to the file it is given, for
// the table of terminals in tests/support/recorded_replies.hpp. Run by
// scripts/record-replies in each terminal at hand.
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "console/terminal/probe/probe.hpp"

namespace {

std::string literal(const std::string& bytes) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '"') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
      // A hex escape would swallow a hex digit after it.
      if (i + 1 < bytes.size() &&
          std::isxdigit(static_cast<unsigned char>(bytes[i + 1])))
        out += "\"\"";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FILE\n", argv[0]);
    return 2;
  }
  termios saved{};
  if (tcgetattr(0, &saved) != 0) return 1;
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSAFLUSH, &raw);

  const std::string query = "\x1b[?1049h" + std::string(console::probeQuery);
  [[maybe_unused]] const ssize_t written = write(1, query.data(), query.size());

  // Everything until the last answer, and a little longer, to catch
  // replies that come after it.
  console::InputQueue replies(console::matchReply);
  console::ProbeReader reader;
  replies.expectReplies(console::Replies::due);
  std::string received;
  const auto start = std::chrono::steady_clock::now();
  auto deadline = start + std::chrono::seconds(3);
  bool answered = false;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd input{0, POLLIN, 0};
    if (poll(&input, 1, 50) <= 0) continue;
    std::array<char, 4096> buffer;
    const ssize_t n = read(0, buffer.data(), buffer.size());
    if (n <= 0) break;
    received.append(buffer.data(), static_cast<std::size_t>(n));
    const auto now = std::chrono::steady_clock::now();
    replies.add({buffer.data(), static_cast<std::size_t>(n)}, now);
    while (!reader.answered()) {
      const auto item = replies.next(now, saved.c_cc[VERASE]);
      if (!item) break;
      reader.take(*item);
    }
    if (reader.answered() && !answered) {
      answered = true;
      deadline =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    }
  }

  const std::string leave = "\x1b[m\x1b[?1049l";
  [[maybe_unused]] const ssize_t left = write(1, leave.data(), leave.size());
  tcsetattr(0, TCSAFLUSH, &saved);

  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "%s\n%s\n", literal(received).c_str(),
               answered ? "answered" : "not answered");
  std::fclose(out);
  return 0;
}
