#pragma once
// The key codes a PC program is handed, spelled as the tests expect them.

#include <string>

namespace console::testing {

// The two-character code of an extended key: NUL, then its scan code.
inline std::string extended(int scanCode) {
  return {'\0', static_cast<char>(scanCode)};
}
inline std::string ordinary(int code) {
  return std::string(1, static_cast<char>(code));
}

}  // namespace console::testing
