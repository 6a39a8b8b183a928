// Prints the built-in document, one line per line, so that other programs
// can be shown the same text.

#include <cstdio>

#include "viewer/document_lines.hpp"

int main() {
  for (const std::string_view line : viewer::storedDocument) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
