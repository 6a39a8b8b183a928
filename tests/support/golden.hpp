#pragma once
// Whole-screen expectations kept in tests/golden/. Run the tests with
// REGENERATE=1 to rewrite them from what the program does now, then review
// the change in the diff like code.

#include <string>

namespace console::testing {

// The golden file's contents, or, with REGENERATE=1, `actual` after writing
// it there.
std::string golden(const std::string& name, const std::string& actual);

}  // namespace console::testing
