#pragma once
// DocumentLines: the built-in document as a table of 137 lines of exactly
// 74 characters, numbered from 1.

#include <array>
#include <string>
#include <string_view>

namespace viewer {

inline constexpr int lineCount = 137;
inline constexpr int lineWidth = 74;

// The stored document, one text per line, in document order.
extern const std::array<std::string_view, lineCount> storedDocument;

class DocumentLines {
 public:
  // Fills lines 1 to 137 from the stored document, in order.
  void loadDocument();
  // Line n, 1 to 137; keeping n in range is the caller's job.
  const std::string& lineAt(int n) const {
    return lines_[static_cast<std::size_t>(n - 1)];
  }

 private:
  std::array<std::string, lineCount> lines_;
};

}  // namespace viewer
