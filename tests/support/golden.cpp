/*
 * Reads a stored expectation as raw bytes, or overwrites it and returns the same text, so a
 * regenerating run compares equal.
 */
#include "tests/support/golden.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace console::testing {

std::string golden(const std::string& name, const std::string& actual) {
  const std::string path =
      std::string(ZELVORAND_SOURCE_DIR) + "/tests/golden/" + name;
  const char* regenerate = std::getenv("REGENERATE");
  if (regenerate != nullptr && std::string(regenerate) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return actual;
  }
  // A file that cannot be opened gives an empty string, not an exception.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

}  // namespace console::testing
