#pragma once
// A screen as text, for tests that compare it with what a person expects
// to see.

#include <string>

#include "console/screen.hpp"

namespace console::testing {

// The row's glyphs as UTF-8, trailing blanks dropped.
std::string rowText(const Screen& screen, int row);

// One hex digit per cell: the attribute each cell was written in; trailing
// cells that were never written (blanks in attribute 0) dropped.
std::string attributeRow(const Screen& screen, int row);

// Every row, each followed by a newline.
std::string screenText(const Screen& screen);
std::string screenAttributes(const Screen& screen);

}  // namespace console::testing
